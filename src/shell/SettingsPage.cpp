/*
 * Lays out the settings panel in code and hands its controls to a SettingsCtl placed on the
 * overlay. Eight rows are stacked on one card, and the address of each control goes into the
 * matching public field; what the controls do is left to SettingsCtl. The overlay ends up hidden,
 * and the gear in the top bar shows it.
 */
#include "shell/SettingsPage.h"

#include <string>

#include "platform/core/Node.h"
#include "platform/ui/Layout.h"
#include "shell/SettingsCtl.h"
#include "state/Game.h"

namespace {

constexpr float kCardW = 980.0f;
constexpr float kRowH = 92.0f;
constexpr float kLabelW = 240.0f;

// A row of the card: its label on the left; the control goes at x = kLabelW + 60.
Node& Row(Node& card, const std::string& name, const std::string& label, int index) {
  // Row 7, the last, starts at 120 + 7 * 92 = 764 and is 80 high, so it ends at 844 within the
  // card's 872. A ninth row would end at 936 and need a taller card.
  Node& row = ui::Box(card, name, {{40, 120 + index * kRowH}, {kCardW - 80, kRowH - 12}});
  ui::Label(row, "Label", label, {{0, 0}, {kLabelW, kRowH - 12}}, 34.0f, Align::Left);
  return row;
}

}  // namespace

void BuildSettings(Node& canvas, Node& topBar) {
  Image& overlay = ui::Overlay(canvas, "SettingsCtl", ui::palette::Overlay);
  auto& ctl = overlay.node().Add<SettingsCtl>();
  Node& card = ui::Panel(overlay.node(), "Card", {{0, -10}, {kCardW, 872}, {0.5f, 0.5f}, {0.5f, 0.5f}}).node();
  ui::Label(card, "Title", "设置", {{0, 30}, {kCardW, 70}}, 48.0f, Align::Centre, ui::palette::Gold);
  const float x = kLabelW + 60;
  // The row is 900 wide and x is 300, which leaves 600 for the control.
  const float w = kCardW - 80 - x;

  ctl.sliderMusic = &ui::MakeSlider(Row(card, "Row音乐", "音乐音量", 0), "Slider", {{x, 24}, {w, 32}});
  ctl.sliderEffects = &ui::MakeSlider(Row(card, "Row音效", "音效音量", 1), "Slider", {{x, 24}, {w, 32}});

  Node& speed = Row(card, "Row速度", "战斗速度", 2);
  // SettingsCtl pairs these buttons with SimulationClock::kSpeeds by index, so a change of order
  // or number must be made in both places.
  const char* speeds[] = {"x1", "x2", "x4"};
  for (int i = 0; i < 3; ++i)
    ctl.listSpeed.push_back(&ui::MakeButton(speed, std::string("BtSpeed") + speeds[i], speeds[i],
                                            {{x + i * 150.0f, 4}, {130, 72}}, ui::palette::ButtonAlt, 32.0f));

  ctl.toggle全屏 = &ui::MakeToggle(Row(card, "Row全屏", "全屏", 3), "Toggle全屏", "全屏显示", {{x, 4}, {260, 72}},
                                  nullptr, 32.0f);

  Node& quality = Row(card, "Row画质", "画质", 4);
  // The index is the choice passed to OnButton画质, so auto has to stay first. The last button ends
  // at 300 + 450 + 130 = 880, inside the row's 900.
  const char* qualities[] = {"自动", "低", "中", "高"};
  for (int i = 0; i < 4; ++i)
    ctl.list画质.push_back(&ui::MakeButton(quality, "Bt画质" + std::to_string(i), qualities[i],
                                          {{x + i * 150.0f, 4}, {130, 72}}, ui::palette::ButtonAlt, 32.0f));

  ctl.bt退出登录 = &ui::MakeButton(Row(card, "Row账号", "账号", 5), "Bt退出登录", "退出登录 / 切换账号",
                                  {{x, 4}, {400, 72}}, ui::palette::Button, 32.0f);
  Node& cloud = Row(card, "Row云存档", "云存档", 6);
  ctl.toggle云存档 = &ui::MakeToggle(cloud, "Toggle云存档", "上传到云端", {{x, 4}, {300, 72}}, nullptr, 32.0f);
  // Starts 20 past the toggle's right edge and takes the remaining 280; SettingsCtl::OnFrame
  // supplies the words.
  ctl.text云存档 = &ui::Label(cloud, "Text云存档", "", {{x + 320, 4}, {w - 320, 72}}, 26.0f, Align::Left,
                             ui::palette::TextDim);
  ctl.bt新手指引 = &ui::MakeButton(Row(card, "Row新手", "新手指引", 7), "Bt新手指引", "重新显示新手指引",
                                  {{x, 4}, {400, 72}}, ui::palette::Button, 32.0f);
  ctl.btClose = &ui::MakeButton(card, "BtClose", "X", {{-12, 12}, {70, 70}, {1, 0}, {1, 0}}, ui::palette::ButtonAlt,
                                40.0f);
  overlay.node().SetActive(false);

  // The listener runs long after this function returns, so it captures this pointer by value; the
  // overlay node must live as long as the gear can be pressed.
  Node* panel = &overlay.node();
  Button& gear = ui::MakeButton(topBar, "Bt设置", "设置", {{-24, 64}, {120, 50}, {1, 0}, {1, 0}}, ui::palette::ButtonAlt,
                                28.0f);
  gear.AddListener([panel] {
    panel->SetActive(true);
    game::Click();
  });
}
