// The game's pictures, generated: there are no art files. Each feature folder makes the
// pictures of its own things; the marks shared by every page are made here.
#include "screens/Screens.h"

#include "inventory/ItemSprites.h"
#include "platform/ui/Sprites.h"
#include "roster/RosterSprites.h"

void GenerateSprites(Sprites& sprites, const Content& content) {
  GenerateItemSprites(sprites, content);
  sprites.Add("Icons", "银两", {{0.35f, 0.35f, 0.38f, 1}, {0.85f, 0.85f, 0.9f, 1}, "银", Colors::White, true});
  sprites.Add("Icons", "宝石", {{0.10f, 0.30f, 0.45f, 1}, {0.4f, 0.85f, 1.0f, 1}, "宝", Colors::White, true});
  sprites.Add("Icons", "未知物品", {{0.22f, 0.22f, 0.24f, 1}, {0.6f, 0.6f, 0.65f, 1}, "?", Colors::White});
  sprites.Add("Icons", "红点", {{0.85f, 0.10f, 0.08f, 1}, {1.0f, 0.55f, 0.45f, 1}, "", Colors::White, true});
  sprites.Add("Icons", "锁", {{0.20f, 0.18f, 0.16f, 1}, {0.7f, 0.6f, 0.45f, 1}, "锁", Colors::White, true});
  SpriteDesc avatar{{0.45f, 0.20f, 0.12f, 1}, {0.95f, 0.75f, 0.3f, 1}, "将", Colors::White, true};
  avatar.model = "general";
  avatar.modelTint = Color{0.95f, 0.75f, 0.3f, 1};
  sprites.Add("Icons", "头像", avatar);
  sprites.Add("Medals", "金牌", {{0.75f, 0.55f, 0.05f, 1}, {1.0f, 0.85f, 0.3f, 1}, "1", Colors::White, true});
  sprites.Add("Medals", "银牌", {{0.55f, 0.55f, 0.6f, 1}, {0.9f, 0.9f, 0.95f, 1}, "2", Colors::White, true});
  sprites.Add("Medals", "铜牌", {{0.55f, 0.32f, 0.15f, 1}, {0.9f, 0.6f, 0.35f, 1}, "3", Colors::White, true});

  GenerateRosterSprites(sprites, content);
}
