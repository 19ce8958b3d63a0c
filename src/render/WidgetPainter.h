// Draws the laid-out widget tree into an ImGui draw list: images and sprites, texts,
// sliders and the resting look of input fields. Knows nothing of SDL or OpenGL, so the
// same drawing serves the window and its screenshots.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "render/Fonts.h"
#include "platform/ui/Widgets.h"
#include "render/Letterbox.h"

class World;
class Sprites;
class InputField;

struct PaintContext {
  ImDrawList* list = nullptr;
  Letterbox box;
  const GameFonts* fonts = nullptr;
  const Sprites* sprites = nullptr;
  // The field being edited: drawn with its caret and selection, shifted by its scroll.
  const InputField* editing = nullptr;
  // Whether widgets over world points that hold a text (the floating numbers) are drawn;
  // those without (the health bars) always are.
  bool anchoredTexts = true;
  // Pictures of models for the sprites that name one; without, their glyphs are drawn.
  const struct PortraitAtlas* portraits = nullptr;
  // Set when an editable field was drawn (the window then listens for typed text).
  bool* fieldShown = nullptr;
};

// Where an input field's line of text sits in the window.
struct FieldLine {
  ScreenRect inner;   // the room for the text, inside the padding
  float left = 0;     // where the text starts (left of inner.x when scrolled)
  std::string shown;  // the text as drawn (dots for a password)
  float px = 0;
  const ImFont* face = nullptr;
  // The window x of a byte offset into `shown`.
  float XAt(std::size_t shownOffset) const;
};
FieldLine LineOf(const InputField& f, const ScreenRect& win, const PaintContext& ctx);

// Walks world.Roots() in order (later siblings on top); hidden nodes draw nothing.
void PaintWidgets(const World& world, const PaintContext& ctx);

// Every character that PaintWidgets would draw now and the body face lacks.
void CollectMissingGlyphs(const World& world, const GameFonts& fonts, const Sprites* sprites, std::set<ImWchar>& out);

// The lines `text` breaks into at `pixelSize` within `width` window units: explicit
// newlines, then word wrap, and a break between any two characters in a run without
// spaces (Chinese text has none). Views point into `text`.
std::vector<std::string_view> WrapLines(const ImFont& face, float pixelSize, std::string_view text, float width);

// `text` as one line within `width`: whole when it fits, otherwise its longest start that
// fits followed by "…" (at least the first character). Explicit newlines are kept as text.
std::string FitOneLine(const ImFont& face, float pixelSize, std::string_view text, float width);

// How much darker a control that cannot be used is drawn.
constexpr float kDisabledShade = 0.5f;
