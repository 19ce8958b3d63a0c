// The pictures of items: grade marks, equipment and chest icons, bag slot backgrounds and
// skill books, in the grade's colour with a glyph of the kind.
#include "inventory/ItemSprites.h"

#include <string>
#include <vector>

#include "platform/core/Utf8.h"
#include "platform/ui/Sprites.h"
#include "state/Content.h"

namespace {

Color Darker(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
Color Opaque(const Rgb& c) { return {c[0], c[1], c[2], 1}; }

std::string FirstChar(const std::string& s) { return std::string(utf8::First(s)); }

}  // namespace

void GenerateItemSprites(Sprites& sprites, const Content& content) {
  const std::vector<const EquipmentKind*> kinds = content.EquipmentInGradeOrder();
  for (int g = 0; g < static_cast<int>(content.grades.size()); ++g) {
    const GradeKind& grade = content.grades[static_cast<std::size_t>(g)];
    const Color colour = Opaque(grade.colour);
    sprites.Add("Level", "品阶" + std::to_string(g), {Darker(colour, 0.6f), colour, grade.letter, Colors::White, true});
    for (const EquipmentKind* kind : kinds) {
      SpriteDesc d{Darker(colour, 0.45f), colour, FirstChar(kind->name), Colors::White};
      d.model = kind->models[static_cast<std::size_t>(g)];  // empty: the glyph stays
      sprites.Add("Goods", grade.prefix + kind->name, d);
    }
    // Bag slot backgrounds, tinted by the grade the filter shows.
    sprites.Add("SlotBg", "格子" + std::to_string(g),
                {Darker(colour, g == 0 ? 0.55f : 0.35f), Darker(colour, 0.8f), "", Colors::White});
    // A chest's picture also says what kind of equipment it holds.
    for (const EquipmentKind* kind : kinds)
      sprites.Add("Chests", "宝箱" + std::to_string(g) + kind->name,
                  {Darker(colour, 0.45f), colour, FirstChar(kind->name) + "箱", Color{1.0f, 0.84f, 0.35f, 1.0f}});
    sprites.Add("Goods", "宝箱" + std::to_string(g), {Darker(colour, 0.45f), colour, "箱", Color{1.0f, 0.84f, 0.35f, 1.0f}});
  }
  for (const SkillKind& skill : content.skills) {
    SpriteDesc d{{0.15f, 0.12f, 0.30f, 1}, {0.6f, 0.5f, 1.0f, 1}, FirstChar(skill.name), Colors::White, true};
    d.model = "book";
    sprites.Add("Goods", skill.name, d);
  }
}
