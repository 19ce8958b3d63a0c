// The pictures of items: grade marks, equipment and chest icons, bag slot backgrounds and
// skill books, in the grade's colour with a glyph of the kind.
#include "inventory/ItemSprites.h"

#include <string>

#include "platform/core/Utf8.h"
#include "platform/ui/Sprites.h"

namespace {

// D, C, B, A, S.
const Color kGradeColours[5] = {
    {0.42f, 0.42f, 0.42f, 1}, {0.20f, 0.55f, 0.25f, 1}, {0.20f, 0.40f, 0.75f, 1},
    {0.55f, 0.25f, 0.70f, 1}, {0.85f, 0.62f, 0.12f, 1},
};
const char* kGradeLetters[5] = {"D", "C", "B", "A", "S"};
const char* kGradePrefixes[5] = {"黑铁", "青铜", "白银", "铂金", "黄金"};
const char* kKinds[13] = {"剑", "刀", "斧", "枪", "弓", "腰带", "盔甲", "护手", "头盔", "戒指", "靴子", "项链", "盾牌"};

Color Darker(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

std::string FirstChar(const std::string& s) { return std::string(utf8::First(s)); }

// The hand model that pictures a kind of equipment in a window; empty for the kinds no
// unit holds (armour, rings and the like keep their glyph).
std::string HandModel(const std::string& kind, int grade) {
  if (kind == "弓") return "hand:弓箭";
  if (kind == "盾牌") return grade >= 3 ? "hand:终极盾" : "hand:木盾";
  for (const char* held : {"剑", "刀", "斧", "枪"})
    if (kind == held) return std::string("hand:") + held;
  return "";
}

}  // namespace

void GenerateItemSprites(Sprites& sprites) {
  for (int g = 0; g < 5; ++g) {
    sprites.Add("Level", "品阶" + std::to_string(g),
                {Darker(kGradeColours[g], 0.6f), kGradeColours[g], kGradeLetters[g], Colors::White, true});
    for (const char* kind : kKinds) {
      std::string name = std::string(kGradePrefixes[g]) + kind;
      SpriteDesc d{Darker(kGradeColours[g], 0.45f), kGradeColours[g], FirstChar(kind), Colors::White};
      d.model = HandModel(kind, g);
      sprites.Add("Goods", name, d);
    }
    // Bag slot backgrounds, tinted by the grade the filter shows.
    sprites.Add("SlotBg", "格子" + std::to_string(g),
                {Darker(kGradeColours[g], g == 0 ? 0.55f : 0.35f), Darker(kGradeColours[g], 0.8f), "", Colors::White});
    // A chest's picture also says what kind of equipment it holds.
    for (const char* kind : kKinds)
      sprites.Add("Chests", "宝箱" + std::to_string(g) + kind,
                  {Darker(kGradeColours[g], 0.45f), kGradeColours[g], FirstChar(kind) + "箱", Color{1.0f, 0.84f, 0.35f, 1.0f}});
    sprites.Add("Goods", "宝箱" + std::to_string(g),
                {Darker(kGradeColours[g], 0.45f), kGradeColours[g], "箱", Color{1.0f, 0.84f, 0.35f, 1.0f}});
  }
  for (const char* skill : {"旋风斩", "横扫千军", "命疗术"}) {
    SpriteDesc d{{0.15f, 0.12f, 0.30f, 1}, {0.6f, 0.5f, 1.0f, 1}, FirstChar(skill), Colors::White, true};
    d.model = "book";
    sprites.Add("Goods", skill, d);
  }
}
