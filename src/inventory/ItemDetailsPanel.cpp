// The item details panel over the whole main screen: the card on the left, the workshop and
// assignment sub-panels on the right, the split panel of a stack, and the confirmation.
#include "inventory/ItemDetailsPanel.h"

#include "inventory/EquipInfo.h"
#include "inventory/GoodsCtl.h"
#include "inventory/JingZhu.h"
#include "inventory/QiangHua.h"
#include "inventory/SkillInfo.h"
#include "inventory/分离.h"
#include "inventory/附魔.h"
#include "platform/ui/Layout.h"
#include "roster/分配军团.h"
#include "roster/分配武将.h"
#include "state/PriceTint.h"

namespace {

constexpr float kCardX = 300.0f;
constexpr float kCardY = 150.0f;
constexpr float kCardW = 820.0f;
constexpr float kCardH = 780.0f;
// The side column starts at 300 + 820 + 30 = 1150, leaving a gap of 30 beside the card.
constexpr float kSideX = kCardX + kCardW + 30.0f;
constexpr float kSideW = 560.0f;

// Builds a caption with a value beside it and returns only the value label, which stays empty
// until the card is filled. The caption is as wide as valueX, so the value starts where it ends;
// with the default, 200 + 500 fills the row's 700.
Text& Row(Node& parent, const std::string& name, const std::string& label, float y, float valueX = 200) {
  Node& row = ui::Box(parent, name, {{40, y}, {700, 50}});
  ui::Label(row, "Label", label, {{0, 0}, {valueX, 50}}, 32.0f, Align::Left, ui::palette::TextDim);
  return ui::Label(row, "Value", "", {{valueX, 0}, {500, 50}}, 32.0f);
}

// Adds the EquipInfo component to the card node and hands it pointers to the labels and pictures
// it fills later. The rows stand 60 apart, from 100 for the level down to 340, and the price line
// follows at 400.
void BuildEquipCard(Node& info, GoodsCtl& ctl) {
  Node& card = ui::Box(info, "PanelEquipInfo", {{0, 0}, {kCardW, 470}});
  auto& equip = card.Add<EquipInfo>();
  ctl.panelEquipInfo = &equip;
  equip.textName = &ui::Label(card, "TextName", "", {{40, 24}, {520, 64}}, 44.0f, Align::Left, ui::palette::Gold);
  ui::Label(card, "Label品阶", "品阶", {{560, 30}, {80, 50}}, 28.0f, Align::Right, ui::palette::TextDim);
  equip.image品阶 = &ui::Picture(card, "Image品阶", "", {{650, 26}, {56, 56}});
  ui::Label(card, "Label品质", "品质", {{560, 96}, {80, 50}}, 28.0f, Align::Right, ui::palette::TextDim);
  equip.image品质 = &ui::Picture(card, "Image品质", "", {{650, 92}, {56, 56}});
  equip.textLevel = &Row(card, "RowLevel", "等级", 100);
  // This row isn't made with Row because its caption changes too: the attribute's name and its
  // value are both kept.
  Node& attr = ui::Box(card, "RowAttribute", {{40, 160}, {700, 50}});
  equip.textAttributeType = &ui::Label(attr, "TextAttributeType", "", {{0, 0}, {200, 50}}, 32.0f, Align::Left,
                                       ui::palette::TextDim);
  equip.textAttribute = &ui::Label(attr, "TextAttribute", "", {{200, 0}, {400, 50}}, 32.0f);
  equip.text攻击速度 = &Row(card, "Row攻击速度", "攻击速度", 220);
  equip.text攻击距离 = &Row(card, "Row攻击距离", "攻击距离", 280);
  equip.text特殊 = &Row(card, "Row特殊", "特殊", 340);
  equip.text售价 = &ui::Label(card, "Text售价", "", {{40, 400}, {700, 50}}, 28.0f, Align::Left, ui::palette::TextDim);

  // The extra attributes hang beside the card under info, not inside it, so ctl can show or hide
  // them on their own.
  Node& extra = ui::Box(info, "PanelEquip附加", {{0, 460}, {kCardW, 200}});
  ctl.panelEquip附加 = &extra;
  ui::Label(extra, "Title", "附加属性", {{40, 0}, {300, 44}}, 30.0f, Align::Left, ui::palette::Gold);
  for (int i = 0; i < 7; ++i) {
    // Two columns, filled left to right: i % 2 picks the column and the whole-number i / 2 the
    // line. Row 5 lands at x 410, y 124; the last, row 6, at y 162 ends at 198, just inside the
    // box's 200. More rows would need a taller box.
    Node& row = ui::Box(extra, "附加" + std::to_string(i), {{40.0f + (i % 2) * 370, 48.0f + (i / 2) * 38}, {360, 36}});
    ui::Picture(row, "Icon", "", {{0, 2}, {32, 32}}).blocksInput = false;
    ui::Label(row, "Text", "", {{40, 0}, {320, 36}}, 26.0f, Align::Left);
    // Rows start hidden and are stored in order, so position i in listGo附加 is the node "附加" + i.
    row.SetActive(false);
    equip.listGo附加.push_back(&row);
  }
}

// Takes the same corner of info as the equipment card, so only one of the two can sensibly be
// visible. This one starts hidden and the equipment card doesn't.
void BuildSkillCard(Node& info, GoodsCtl& ctl) {
  Node& card = ui::Box(info, "PanelSkillInfo", {{0, 0}, {kCardW, 600}});
  auto& skill = card.Add<SkillInfo>();
  ctl.panelSkillInfo = &skill;
  skill.textName = &ui::Label(card, "TextName", "", {{40, 24}, {700, 64}}, 44.0f, Align::Left, ui::palette::Gold);
  ui::Label(card, "Label", "主动技能", {{40, 100}, {700, 44}}, 30.0f, Align::Left, ui::palette::TextDim);
  skill.text描述 = &ui::Label(card, "Text描述", "", {{40, 160}, {740, 200}}, 32.0f, Align::Left);
  card.SetActive(false);
}

// Every panel made here gets the same position and differs only in height, so two shown together
// would overlap. The caller adds the content and hides the panel.
Node& SidePanel(Node& root, const std::string& name, const std::string& title, float height) {
  Node& panel = ui::Panel(root, name, {{kSideX, kCardY}, {kSideW, height}}, ui::palette::PanelLight).node();
  ui::Label(panel, "Title", title, {{0, 16}, {kSideW, 50}}, 36.0f, Align::Centre, ui::palette::Gold);
  return panel;
}

// A price is a warning only while its button offers it: a piece at its top shows no button.
void TintPrice(Text& text, Button*& button, int& price, bool gems) {
  // The button pointer and the price are captured by reference, so each call reads the panel's
  // current values and not those at build time. Both must therefore live as long as the tint can
  // ask for them; here they are fields of the workshop component on the panel that holds the text.
  // A missing or hidden button gives a price of 0.
  PriceTint::Attach(
      text, [&button, &price] { return button && button->node().activeSelf() ? price : 0; }, gems);
}

// Builds the enhance, refine and enchant panels, one above the other in the side column and all
// hidden. Each component gets its labels and buttons, a way back to ctl through details, and a
// pointer in ctl by which it is reached.
void BuildWorkshop(Node& root, GoodsCtl& ctl) {
  Node& q = SidePanel(root, "Panel强化", "强化", 300);
  // The press handlers are attached in the component's OnCreate, which skips a button that is
  // still null, so the buttons must be set before it runs.
  auto& qh = q.Add<QiangHua>();
  qh.textMoney = &ui::Label(q, "TextMoney", "", {{0, 90}, {kSideW, 50}}, 32.0f, Align::Centre);
  qh.btMoney = &ui::MakeButton(q, "BtMoney", "强化", {{150, 170}, {260, 80}}, ui::palette::Button, 34.0f);
  TintPrice(*qh.textMoney, qh.btMoney, qh.upgradeMoney, false);
  qh.details = &ctl;
  ctl.panel强化 = &qh;
  q.SetActive(false);

  Node& j = SidePanel(root, "Panel精铸", "精铸", 520);
  auto& jz = j.Add<JingZhu>();
  jz.textMoney = &ui::Label(j, "TextMoney", "", {{20, 90}, {260, 50}}, 30.0f, Align::Centre);
  jz.textGem = &ui::Label(j, "TextGem", "", {{280, 90}, {260, 50}}, 30.0f, Align::Centre);
  jz.btMoney = &ui::MakeButton(j, "BtMoney", "银两精铸", {{30, 160}, {240, 80}}, ui::palette::Button, 32.0f);
  jz.btGem = &ui::MakeButton(j, "BtGem", "宝石精铸", {{290, 160}, {240, 80}}, ui::palette::ButtonAlt, 32.0f);
  // Each price is tied to its own button, so the gem price can still warn when the silver button
  // is gone.
  TintPrice(*jz.textMoney, jz.btMoney, jz.upgradeMoney, false);
  TintPrice(*jz.textGem, jz.btGem, jz.upgradeGem, true);
  jz.text几率 = &ui::Label(j, "Text几率", "", {{20, 280}, {kSideW - 40, 200}}, 24.0f, Align::Left, ui::palette::TextDim);
  jz.details = &ctl;
  ctl.panel精铸 = &jz;
  j.SetActive(false);

  Node& f = SidePanel(root, "Panel附魔", "附魔", 300);
  auto& fm = f.Add<附魔>();
  fm.textMoney = &ui::Label(f, "TextMoney", "", {{0, 90}, {kSideW, 50}}, 32.0f, Align::Centre);
  fm.btMoney = &ui::MakeButton(f, "BtMoney", "附魔", {{150, 170}, {260, 80}}, ui::palette::Button, 34.0f);
  TintPrice(*fm.textMoney, fm.btMoney, fm.upgradeMoney, false);
  fm.details = &ctl;
  ctl.panel附魔 = &fm;
  f.SetActive(false);
}

// Builds a column of rows to choose from, for a panel type that has listGo and btSure. Row i
// starts at 70 + 66 * i, so with 9 rows the last one starts at 598 and ends at 656, above the
// confirm button at 690; a tenth would run into it.
template <class Panel>
Panel& BuildChoice(Node& root, const std::string& name, const std::string& title, float x, int rows) {
  Node& p = ui::Panel(root, name, {{x, kCardY}, {270, 780}}, ui::palette::PanelLight).node();
  ui::Label(p, "Title", title, {{0, 12}, {270, 50}}, 32.0f, Align::Centre, ui::palette::Gold);
  auto& choice = p.Add<Panel>();
  for (int i = 0; i < rows; ++i)
    choice.listGo.push_back(&ui::MakeButton(p, "Row" + std::to_string(i), "", {{15, 70.0f + i * 66}, {240, 58}},
                                            Colors::White, 28.0f));
  // The rows have a white background, so their text is set to black to be readable.
  for (Button* b : choice.listGo)
    if (Node* t = b->node().Find("Text")) t->Get<Text>()->color = Colors::Black;
  choice.btSure = &ui::MakeButton(p, "BtSure", "确定", {{35, 690}, {200, 72}}, ui::palette::Button, 32.0f);
  // The confirm button starts hidden apart from its panel, so showing the panel alone doesn't
  // bring it up.
  choice.btSure->node().SetActive(false);
  p.SetActive(false);
  return choice;
}

// Covers the whole card and has the same size as info, in whose place it is shown for a stack. It
// starts hidden while info starts visible.
void BuildSplit(Node& card, GoodsCtl& ctl) {
  Node& s = ui::Box(card, "Panel分离", {{0, 0}, {kCardW, kCardH}});
  auto& split = s.Add<分离>();
  split.textName = &ui::Label(s, "TextName", "", {{40, 40}, {740, 64}}, 44.0f, Align::Left, ui::palette::Gold);
  split.textStats = &ui::Label(s, "TextStats", "", {{40, 130}, {740, 300}}, 32.0f, Align::Left);
  ui::Label(s, "Hint", "分离出一件后才能强化、精铸、附魔或穿戴", {{40, 470}, {740, 50}}, 28.0f, Align::Left,
            ui::palette::TextDim);
  split.bt分离 = &ui::MakeButton(s, "Bt分离", "分离一件", {{120, 600}, {260, 90}}, ui::palette::Button, 34.0f);
  split.bt销毁 = &ui::MakeButton(s, "Bt销毁", "全部销毁", {{440, 600}, {260, 90}}, Color{0.6f, 0.15f, 0.12f, 1}, 34.0f);
  split.details = &ctl;
  ctl.panel分离 = &split;
  s.SetActive(false);
}

// The question label starts empty, since the text depends on what is being confirmed; 分离, for one,
// asks with the stack's name and amount.
void BuildConfirm(Node& root, GoodsCtl& ctl) {
  Image& cover = ui::Overlay(root, "Panel确认", Color{0, 0, 0, 0.6f});
  Node& box = ui::Panel(cover.node(), "Box", {{0, 0}, {760, 320}, {0.5f, 0.5f}, {0.5f, 0.5f}}).node();
  ctl.text确认 = &ui::Label(box, "Text", "", {{30, 40}, {700, 110}}, 36.0f, Align::Centre);
  ctl.bt确认 = &ui::MakeButton(box, "Bt确认", "确定", {{110, 200}, {240, 80}}, Color{0.6f, 0.15f, 0.12f, 1}, 34.0f);
  ctl.bt取消 = &ui::MakeButton(box, "Bt取消", "取消", {{410, 200}, {240, 80}}, ui::palette::ButtonAlt, 34.0f);
  // ctl keeps the cover, not the box, so hiding it removes the dimming and the question together.
  ctl.panel确认 = &cover.node();
  cover.node().SetActive(false);
}

}  // namespace

// Builds the whole tree under one overlay and returns the controller that sits on its root node.
// The caller gets a reference, not ownership, and the callbacks below hold references to the same
// object.
GoodsCtl& BuildGoodsCtl(Node& canvas) {
  Image& root = ui::Overlay(canvas, "GoodsCtl", Color{0, 0, 0, 0.55f});
  auto& ctl = root.node().Add<GoodsCtl>();

  Node& card = ui::Panel(root.node(), "Card", {{kCardX, kCardY}, {kCardW, kCardH}}).node();
  Node& info = ui::Box(card, "PanelInfo", {{0, 0}, {kCardW, kCardH}});
  ctl.panelInfo = &info;
  BuildEquipCard(info, ctl);
  BuildSkillCard(info, ctl);
  // All the action buttons share this line; with a height of 70 they end at 750, inside the card's
  // 780.
  const float by = 680;
  ctl.bt强化 = &ui::MakeButton(info, "Bt强化", "强化", {{30, by}, {150, 70}}, ui::palette::Button, 32.0f);
  ctl.bt精铸 = &ui::MakeButton(info, "Bt精铸", "精铸", {{190, by}, {150, 70}}, ui::palette::Button, 32.0f);
  ctl.bt附魔 = &ui::MakeButton(info, "Bt附魔", "附魔", {{350, by}, {150, 70}}, ui::palette::Button, 32.0f);
  ctl.bt分配 = &ui::MakeButton(info, "Bt分配", "穿戴", {{510, by}, {130, 70}}, ui::palette::ButtonAlt, 32.0f);
  // Lies exactly over Bt分配, so whoever shows one of the two has to hide the other.
  ctl.bt脱下 = &ui::MakeButton(info, "Bt脱下", "脱下", {{510, by}, {130, 70}}, ui::palette::ButtonAlt, 32.0f);
  ctl.bt出售 = &ui::MakeButton(info, "Bt出售", "出售", {{650, by}, {140, 70}}, Color{0.6f, 0.15f, 0.12f, 1}, 32.0f);
  BuildSplit(card, ctl);
  // The close button belongs to the card, not to info, so it stays available when the split panel
  // takes info's place.
  ctl.btClose = &ui::MakeButton(card, "BtClose", "X", {{-12, 12}, {70, 70}, {1, 0}, {1, 0}}, ui::palette::ButtonAlt, 40.0f);

  BuildWorkshop(root.node(), ctl);
  ctl.panel分配武将 = &BuildChoice<分配武将>(root.node(), "Panel分配武将", "武将", kSideX, 5);
  // The first column ends at 1150 + 270 = 1420 and this one starts at 1440. It ends at 1710, the
  // same right edge as the workshop panels, so both columns fit in their space.
  ctl.panel分配军团 = &BuildChoice<分配军团>(root.node(), "Panel分配军团", "军团", kSideX + 290, 9);
  // Both panels get the same callback: a finished assignment in either one closes the whole
  // details panel.
  ctl.panel分配武将->onDone = ctl.panel分配军团->onDone = [&ctl] { ctl.Close(); };
  BuildConfirm(root.node(), ctl);
  // The root is hidden last, with the children's own states already set for the first time it is
  // shown.
  root.node().SetActive(false);
  return ctl;
}
