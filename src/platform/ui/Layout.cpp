/*
 * Builds widgets in layers: Box or Fill makes the node and its Rect, then each builder adds the
 * image, text or control and returns the component its caller is likely to adjust. Labels sit in a
 * child named "Text", and LabelOf and SetLabelColor find them again by that name alone.
 */
#include "platform/ui/Layout.h"

namespace ui {

// Anchor and pivot {1, 1} with position {-20, -20} put the box's bottom right corner 20 units in
// from the parent's.
Node& Box(Node& parent, const std::string& name, const Place& p) {
  Node& n = parent.AddChild(name);
  auto& r = n.Add<Rect>();
  r.anchor = p.anchor;
  r.pivot = p.pivot;
  r.position = p.position;
  r.size = p.size;
  return n;
}

Node& Fill(Node& parent, const std::string& name, float inset) {
  Node& n = parent.AddChild(name);
  auto& r = n.Add<Rect>();
  r.stretch = true;
  r.inset = inset;
  return n;
}

Image& Panel(Node& parent, const std::string& name, const Place& p, Color color) {
  auto& img = Box(parent, name, p).Add<Image>();
  img.color = color;
  return img;
}

Image& Overlay(Node& parent, const std::string& name, Color color) {
  auto& img = Fill(parent, name).Add<Image>();
  img.color = color;
  return img;
}

Text& Label(Node& parent, const std::string& name, const std::string& text, const Place& p, float fontSize,
            Align align, Color color) {
  auto& t = Box(parent, name, p).Add<Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.align = align;
  t.color = color;
  return t;
}

Button& MakeButton(Node& parent, const std::string& name, const std::string& label, const Place& p, Color color,
                   float fontSize) {
  Node& n = Box(parent, name, p);
  n.Add<Image>().color = color;
  auto& b = n.Add<Button>();
  // Renaming this child would make LabelOf return null and SetLabelColor do nothing.
  auto& t = Fill(n, "Text").Add<Text>();
  t.text = label;
  t.fontSize = fontSize;
  t.color = palette::TextLight;
  return b;
}

Toggle& MakeToggle(Node& parent, const std::string& name, const std::string& label, const Place& p,
                   ToggleGroup* group, float fontSize) {
  Node& n = Box(parent, name, p);
  n.Add<Image>().color = palette::PanelLight;
  auto& tg = n.Add<Toggle>();
  Node& check = Fill(n, "Checkmark", 0.0f);
  auto& mark = check.Add<Image>();
  mark.color = palette::Selected;
  // The mark covers the whole toggle, so it must leave the pointer to the toggle beneath.
  mark.blocksInput = false;
  auto& t = Fill(n, "Text").Add<Text>();
  t.text = label;
  t.fontSize = fontSize;
  t.color = palette::TextLight;
  if (group) tg.SetGroup(group);
  // The checkmark follows the state, as the player sees which tab is on.
  tg.checkmark = &check;
  // Comes after the checkmark is assigned, so that the starting off state can reach it.
  tg.SetIsOnWithoutNotify(false);
  return tg;
}

Image& Picture(Node& parent, const std::string& name, const std::string& sprite, const Place& p) {
  auto& img = Box(parent, name, p).Add<Image>();
  img.sprite = sprite;
  // A picture is only for show and leaves the pointer to what lies beneath.
  img.blocksInput = false;
  return img;
}

// Range and value stay at the Slider's own defaults until the caller sets them on the result.
Slider& MakeSlider(Node& parent, const std::string& name, const Place& p) {
  Node& n = Box(parent, name, p);
  n.Add<Image>().color = palette::PanelLight;
  return n.Add<Slider>();
}

InputField& MakeInput(Node& parent, const std::string& name, const std::string& placeholder, const Place& p) {
  Node& n = Box(parent, name, p);
  n.Add<Image>().color = Color{0.95f, 0.93f, 0.88f, 1.0f};
  auto& f = n.Add<InputField>();
  f.placeholder = placeholder;
  return f;
}

// Null when the child is absent or carries no Text; SetText accepts that result as it is.
Text* LabelOf(Node& widgetNode) {
  Node* t = widgetNode.Find("Text");
  return t ? t->Get<Text>() : nullptr;
}

void SetLabelColor(Button* b, Color c) {
  if (!b) return;
  if (Node* label = b->node().Find("Text"))
    if (auto* t = label->Get<Text>()) t->color = c;
}

// Replaces the colour given to MakeButton: a button left unchosen turns ButtonAlt, not the default
// palette::Button.
void MarkChosen(Button* b, bool chosen) {
  if (auto* img = b ? b->node().Get<Image>() : nullptr) img->color = chosen ? palette::Selected : palette::ButtonAlt;
}

}  // namespace ui
