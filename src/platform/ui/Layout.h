// Small builders for screen layouts: one call per widget, placed in its parent's rect.
//
// Positions are offsets of the widget's pivot from its anchor, in the 1920x1080 reference
// space; the defaults anchor and pivot at the top left, which reads like a page mock-up.
#pragma once

#include <string>

#include <glm/vec2.hpp>

#include "platform/core/Node.h"
#include "platform/ui/Widgets.h"

namespace ui {

namespace palette {
// Pages and panels are opaque: a panel over the bag grid or a page never lets it show through.
inline constexpr Color Page{0.10f, 0.09f, 0.08f, 1.0f};
inline constexpr Color Panel{0.18f, 0.15f, 0.12f, 1.0f};
inline constexpr Color PanelLight{0.26f, 0.22f, 0.17f, 1.0f};
inline constexpr Color Button{0.55f, 0.33f, 0.12f, 1.0f};
inline constexpr Color ButtonAlt{0.22f, 0.36f, 0.52f, 1.0f};
inline constexpr Color Gold{1.0f, 0.84f, 0.35f, 1.0f};
inline constexpr Color TextLight{0.95f, 0.92f, 0.85f, 1.0f};
inline constexpr Color TextDim{0.70f, 0.66f, 0.58f, 1.0f};
inline constexpr Color Overlay{0.0f, 0.0f, 0.0f, 0.6f};
inline constexpr Color Selected{0.72f, 0.42f, 0.08f, 1.0f};
// A price the player cannot pay, a refusal: readable on the dark panels.
inline constexpr Color Warning{1.0f, 0.36f, 0.30f, 1.0f};
// A chosen row, an affordable price.
inline constexpr Color Green{0, 1, 0, 1};
}  // namespace palette

struct Place {
  glm::vec2 position{0, 0};
  glm::vec2 size{100, 100};
  glm::vec2 anchor{0, 0};
  glm::vec2 pivot{0, 0};
};

// A node with a Rect placed in its parent.
Node& Box(Node& parent, const std::string& name, const Place& p);
// A node that fills its parent (less inset).
Node& Fill(Node& parent, const std::string& name, float inset = 0.0f);
// A coloured rectangle that blocks the pointer (a panel, a cover, a background).
Image& Panel(Node& parent, const std::string& name, const Place& p, Color color = palette::Panel);
// A full-parent overlay that blocks everything beneath it.
Image& Overlay(Node& parent, const std::string& name, Color color = palette::Overlay);
Text& Label(Node& parent, const std::string& name, const std::string& text, const Place& p,
            float fontSize = 28.0f, Align align = Align::Left, Color color = palette::TextLight);
// A button with a background image and a child "Text".
Button& MakeButton(Node& parent, const std::string& name, const std::string& label, const Place& p,
                   Color color = palette::Button, float fontSize = 28.0f);
// A toggle with a background, a child "Checkmark" image shown while on, and a child "Text".
Toggle& MakeToggle(Node& parent, const std::string& name, const std::string& label, const Place& p,
                   ToggleGroup* group = nullptr, float fontSize = 28.0f);
Image& Picture(Node& parent, const std::string& name, const std::string& sprite, const Place& p);
Slider& MakeSlider(Node& parent, const std::string& name, const Place& p);
InputField& MakeInput(Node& parent, const std::string& name, const std::string& placeholder, const Place& p);

// The label text of a button or toggle built above.
Text* LabelOf(Node& widgetNode);

// Setters that accept a widget the builder left out (nullptr), as panels built for tests may.
inline void SetText(Text* t, const std::string& s) {
  if (t) t->text = s;
}
inline void SetActive(Node* n, bool on) {
  if (n && n->activeSelf() != on) n->SetActive(on);
}
// The colour of a button's child "Text".
void SetLabelColor(Button* b, Color c);
// One of a row of buttons that pick a setting: the chosen one in the toggles' checkmark colour,
// the others in the plain button colour.
void MarkChosen(Button* b, bool chosen);

}  // namespace ui
