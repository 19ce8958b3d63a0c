// Portraits of the recruitable generals and pictures of the legions: one sprite per name,
// the name's first character on a colour of its own, so the pages always show a picture.
#include "roster/RosterSprites.h"

#include <string>

#include "platform/core/Utf8.h"
#include "platform/ui/Sprites.h"
#include "state/Content.h"

namespace {

std::string FirstChar(const std::string& s) { return std::string(utf8::First(s)); }

Color Scaled(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Warm colours for the generals, cool ones for the legions; each entry distinct.
const Color kGeneralColours[] = {
    {0.70f, 0.16f, 0.14f, 1}, {0.25f, 0.22f, 0.20f, 1}, {0.20f, 0.45f, 0.70f, 1},
    {0.75f, 0.60f, 0.20f, 1}, {0.45f, 0.55f, 0.18f, 1},
};
const Color kLegionColours[] = {
    {0.22f, 0.50f, 0.35f, 1}, {0.75f, 0.32f, 0.22f, 1}, {0.30f, 0.70f, 0.55f, 1},
    {0.55f, 0.55f, 0.52f, 1}, {0.35f, 0.25f, 0.50f, 1}, {0.70f, 0.45f, 0.20f, 1},
    {0.42f, 0.42f, 0.60f, 1}, {0.60f, 0.15f, 0.30f, 1}, {0.20f, 0.50f, 0.25f, 1},
};

}  // namespace

void GenerateRosterSprites(Sprites& sprites, const Content& content) {
  int i = 0;
  for (const GeneralKind& g : content.generals) {
    const Color c = kGeneralColours[i++ % std::size(kGeneralColours)];
    SpriteDesc d{Scaled(c, 0.75f), Color{0.95f, 0.80f, 0.35f, 1}, FirstChar(g.name), Colors::White};
    d.model = "general";  // a window draws the model in the general's colour
    d.modelTint = Scaled(c, 1.3f);
    sprites.Add("Portraits", g.name, d);
  }
  i = 0;
  for (const LegionKind& l : content.legions) {
    const Color c = kLegionColours[i++ % std::size(kLegionColours)];
    SpriteDesc d{Scaled(c, 0.75f), Color{0.75f, 0.85f, 0.95f, 1}, FirstChar(l.name), Colors::White, true};
    d.model = "legion:" + l.name;
    d.modelTint = Color{0.35f, 0.60f, 1.0f, 1};  // the allied side's colour, as in battle
    sprites.Add("Portraits", l.name, d);
  }
}
