// Portraits of the recruitable generals and pictures of the legions: one sprite per name,
// the name's first character on the content's colour for it, so the pages always show a
// picture.
#include "roster/RosterSprites.h"

#include <string>

#include "platform/core/Utf8.h"
#include "platform/ui/Sprites.h"
#include "state/Content.h"

namespace {

std::string FirstChar(const std::string& s) { return std::string(utf8::First(s)); }

Color Scaled(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

Color Opaque(const Rgb& c) { return {c[0], c[1], c[2], 1}; }

}  // namespace

void GenerateRosterSprites(Sprites& sprites, const Content& content) {
  for (const GeneralKind& g : content.generals) {
    const Color c = Opaque(g.colour);
    SpriteDesc d{Scaled(c, 0.75f), Color{0.95f, 0.80f, 0.35f, 1}, FirstChar(g.name), Colors::White};
    d.model = "general";  // a window draws the model in the general's colour
    d.modelTint = Scaled(c, 1.3f);
    sprites.Add("Portraits", g.name, d);
  }
  for (const LegionKind& l : content.legions) {
    const Color c = Opaque(l.colour);
    SpriteDesc d{Scaled(c, 0.75f), Color{0.75f, 0.85f, 0.95f, 1}, FirstChar(l.name), Colors::White, true};
    d.model = l.model;  // a window draws the legion's own model
    d.modelTint = Color{0.35f, 0.60f, 1.0f, 1};  // the allied side's colour, as in battle
    sprites.Add("Portraits", l.name, d);
  }
}
