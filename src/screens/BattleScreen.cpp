#include "platform/config/Config.h"
#include "platform/core/World.h"
#include "screens/Ui.h"

// The arena comes with the battle; until then the screen only leads back.
void BuildBattleScreen(World& world, const Config&) {
  Node& canvas = world.CreateRoot("BattleField");
  canvas.Add<Rect>().stretch = true;
  ui::Overlay(canvas, "Background", Color{0.08f, 0.10f, 0.08f, 1.0f});
  ui::Label(canvas, "Title", "战场", {{0, 400}, {1920, 120}, {0.5f, 0}, {0.5f, 0}}, 80.0f, Align::Centre,
            ui::palette::Gold);
  auto& back = ui::MakeButton(canvas, "ButtonBack", "返回", {{0, 600}, {260, 76}, {0.5f, 0}, {0.5f, 0}});
  back.AddListener([&world] { world.LoadScene("GameMain"); });
}
