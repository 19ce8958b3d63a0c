/*
 * Builds the start screen's nodes in code: a backdrop, two title labels and a panel with the
 * prompt, the name input and the begin button. The panel's own component is handed pointers to
 * that input and button.
 */
#include "platform/config/Config.h"
#include "platform/core/World.h"
#include "screens/Ui.h"
#include "shell/开始Panel.h"

void BuildStartScreen(World& world, const Config&) {
  Node& canvas = world.CreateRoot("Start");
  canvas.Add<Rect>().stretch = true;
  ui::Overlay(canvas, "Background", Color{0.12f, 0.08f, 0.06f, 1.0f});
  ui::Label(canvas, "Title", "群雄军团", {{0, 230}, {1920, 160}, {0.5f, 0}, {0.5f, 0}}, 120.0f, Align::Centre,
            ui::palette::Gold);
  ui::Label(canvas, "Subtitle", "招募武将 · 统领军团 · 征战魔塔", {{0, 400}, {1920, 60}, {0.5f, 0}, {0.5f, 0}}, 36.0f,
            Align::Centre, ui::palette::TextDim);

  // Anchor and pivot {0.5, 0} centre the panel on the canvas's top edge, so it spans 560 to 860
  // down.
  Node& panel = ui::Panel(canvas, "开始Panel", {{0, 560}, {760, 300}, {0.5f, 0}, {0.5f, 0}}).node();
  auto& start = panel.Add<开始Panel>();
  ui::Label(panel, "Prompt", "请输入你的名字", {{0, 30}, {760, 50}, {0.5f, 0}, {0.5f, 0}}, 32.0f, Align::Centre);
  start.input名字 = &ui::MakeInput(panel, "Input名字", "名字", {{0, 100}, {560, 70}, {0.5f, 0}, {0.5f, 0}});
  start.input名字->characterLimit = 12;
  start.buttonBegin = &ui::MakeButton(panel, "ButtonBegin", "开始", {{0, 200}, {260, 76}, {0.5f, 0}, {0.5f, 0}},
                                      ui::palette::Button, 36.0f);
}
