// Retained widgets. Each is a component; a widget node has a Rect that places it.
//
// Coordinates are in a 1920x1080 reference space, origin at the top left, y downwards; the
// presenter scales them to the window. A node's rect is placed inside its parent's rect:
//   anchor  the point of the parent rect (0..1 on each axis) that `position` is measured from
//   pivot   the point of this rect (0..1) that sits at anchor + position
//   size    width and height; with `stretch` the rect fills the parent less `inset`
// Later siblings draw over earlier ones and take the pointer first.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/Component.h"

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

namespace Colors {
inline constexpr Color White{1, 1, 1, 1};
inline constexpr Color Black{0, 0, 0, 1};
inline constexpr Color Clear{0, 0, 0, 0};
}  // namespace Colors

struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  glm::vec2 Centre() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

constexpr float kReferenceWidth = 1920.0f;
constexpr float kReferenceHeight = 1080.0f;

class Rect : public Component {
  LEGIONS_COMPONENT(Rect)
 public:
  Rect() { MarkAsWidget(); }
  glm::vec2 anchor{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 position{0.0f, 0.0f};
  glm::vec2 size{100.0f, 100.0f};
  bool stretch = false;
  float inset = 0.0f;

  // Where the rect was last laid out, in reference space (set by the layout pass).
  ScreenRect screen;
  // The clip rect inherited from scroll views above it.
  ScreenRect clip{0, 0, kReferenceWidth, kReferenceHeight};
};

enum class Align { Left, Centre, Right };

// A widget the pointer can press or drag: Button, Toggle, Slider, InputField, Joystick.
// The UI system, the automation driver and the painter talk to every one of them through
// this interface. Points are in reference coordinates.
class Pressable : public Component {
 public:
  // Whether a player may use it now (the UI also requires it to be shown).
  virtual bool Interactable() const = 0;
  // Whether the painter dims it while it is not interactable.
  virtual bool DimsWhenLocked() const { return true; }
  // The pointer went down on it.
  virtual void OnPointerDown(glm::vec2 /*p*/) {}
  // The pointer moved while held down after going down on it.
  virtual void OnPointerDrag(glm::vec2 /*p*/) {}
  // The pointer went up after going down on it, wherever it is now.
  virtual void OnPointerUp(glm::vec2 /*p*/) {}
  // A completed press: down and up over it. What a click does.
  virtual void OnPress() {}
  // The wheel turned over it (dy in reference units, positive: towards the player). Returns
  // whether it used the turn; one that did not lets the turn reach what lies above it.
  virtual bool OnWheel(float /*dy*/) { return false; }
};

class Text : public Component {
  LEGIONS_COMPONENT(Text)
 public:
  std::string text;
  Color color = Colors::White;
  float fontSize = 28.0f;
  Align align = Align::Centre;
  // One line only: a text wider than its box is cut and ends in "…" instead of wrapping
  // (names, which must not run over what is beside them).
  bool ellipsis = false;
  void Reflect(Fields& f) override { f("text", text)("ellipsis", ellipsis); }
};

class Image : public Component {
  LEGIONS_COMPONENT(Image)
 public:
  std::string sprite;  // a name in the sprite registry; empty draws a plain rectangle
  Color color = Colors::White;
  float fillAmount = 1.0f;  // 0..1, filled from the left
  bool blocksInput = true;  // an image takes the pointer, so nothing beneath it is pressed
  void Reflect(Fields& f) override { f("sprite", sprite)("fillAmount", fillAmount)("blocksInput", blocksInput); }
};

class Button : public Pressable {
  LEGIONS_COMPONENT(Button)
 public:
  bool interactable = true;
  bool Interactable() const override { return interactable; }
  void OnPress() override { Click(); }
  void AddListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  void RemoveAllListeners() { listeners_.clear(); }
  // What a completed press does.
  void Click() {
    auto copy = listeners_;  // a listener may rewire the button
    for (auto& fn : copy) fn();
  }
  void Reflect(Fields& f) override { f("interactable", interactable); }

 private:
  std::vector<std::function<void()>> listeners_;
};

class Toggle;

// At most one toggle of a group is on; with allowSwitchOff false, pressing the one that is
// on leaves it on.
class ToggleGroup : public Component {
  LEGIONS_COMPONENT(ToggleGroup)
 public:
  bool allowSwitchOff = false;
  std::vector<Toggle*> toggles;
  void NotifyOn(Toggle& on);
};

class Toggle : public Pressable {
  LEGIONS_COMPONENT(Toggle)
 public:
  bool interactable = true;
  bool Interactable() const override { return interactable; }
  void OnPress() override { Press(); }
  ToggleGroup* group = nullptr;
  // Shown while the toggle is on. The toggle keeps it in step itself, also when the state is
  // set without notice, so a toggle never looks off while it is on (a press would then turn
  // it off while the player meant to turn it on).
  Node* checkmark = nullptr;
  bool IsOn() const { return isOn_; }
  // Sets the state; listeners hear of a change (in a group, the toggles switched off first).
  void SetIsOn(bool on, bool notify = true);
  // Sets the state without telling anyone, for builders and pages showing a stored setting.
  void SetIsOnWithoutNotify(bool on);
  // What a completed press does: flips the state, or keeps a group's only toggle on.
  void Press();
  void AddListener(std::function<void(bool)> fn) { listeners_.push_back(std::move(fn)); }
  void SetGroup(ToggleGroup* g);
  void Reflect(Fields& f) override { f("interactable", interactable); }

 private:
  bool isOn_ = false;
  std::vector<std::function<void(bool)>> listeners_;
};

class Slider : public Pressable {
  LEGIONS_COMPONENT(Slider)
 public:
  bool interactable = true;
  bool Interactable() const override { return interactable; }
  // The value follows the pointer across the slider's rect.
  void OnPointerDown(glm::vec2 p) override { OnPointerDrag(p); }
  void OnPointerDrag(glm::vec2 p) override;
  float minValue = 0.0f;
  float maxValue = 1.0f;
  float Value() const { return value_; }
  void SetValue(float v, bool notify = true);
  void AddListener(std::function<void(float)> fn) { listeners_.push_back(std::move(fn)); }
  void Reflect(Fields& f) override { f("interactable", interactable); }

 private:
  float value_ = 0.0f;
  std::vector<std::function<void(float)>> listeners_;
};

class InputField : public Pressable {
  LEGIONS_COMPONENT(InputField)
 public:
  // The inner padding of the text, in reference units, left and right.
  static constexpr float kPadding = 12.0f;

  bool editable = true;
  bool Interactable() const override { return editable; }
  bool DimsWhenLocked() const override { return false; }
  bool integerOnly = false;
  int characterLimit = 0;  // in characters (code points); 0 for none
  // Characters typing may not add (those the font cannot draw); empty: any. Each refused
  // character counts in Refused(), so the screen can say why it did not appear.
  std::function<bool(char32_t)> acceptsCharacter;
  int Refused() const { return refused_; }
  bool password = false;   // drawn as dots, so a password is never shown
  std::string placeholder;
  Color textColor = Colors::Black;
  float fontSize = 30.0f;

  const std::string& TextValue() const { return text_; }
  // Replaces the text as typing would: printable UTF-8 only (no newline, tab or other
  // control character), then filtered by integerOnly and characterLimit.
  void SetTextAsTyped(const std::string& s);
  // What typing `s` leaves in the field, without changing it.
  std::string Filtered(const std::string& s) const;
  // Sets the text directly, for the game's own code; tells no listener.
  void SetText(std::string s);
  // Ends an edit: end-edit listeners hear the final text.
  void EndEdit();
  void AddValueChangedListener(std::function<void(const std::string&)> fn) { changed_.push_back(std::move(fn)); }
  void AddEndEditListener(std::function<void(const std::string&)> fn) { endEdit_.push_back(std::move(fn)); }
  bool focused = false;
  void Reflect(Fields& f) override { f("editable", editable)("integerOnly", integerOnly)("characterLimit", characterLimit); }

  // --- the edit ---
  // The caret and the other end of the selection, as byte offsets into the text at
  // character starts; equal when nothing is selected. Each field keeps its own, so a field
  // clicked again goes on where it was left. Every change to the text below goes through the
  // field's rules and tells the value-changed listeners.
  std::size_t Caret() const { return caret_; }
  std::size_t Anchor() const { return anchor_; }
  bool HasSelection() const { return caret_ != anchor_; }
  // The selection's start and end (start <= end).
  std::pair<std::size_t, std::size_t> SelectionRange() const {
    return {std::min(caret_, anchor_), std::max(caret_, anchor_)};
  }
  std::string SelectedText() const;
  // Typing (or pasting) replaces the selection. What the rules refuse is left out; when all
  // of it is refused, the selection stays.
  void Insert(const std::string& typed);
  // Backspace (backward) and Delete: the selection, else the character (or with `word`, the
  // word) beside the caret.
  void Erase(bool forward, bool word);
  // Left and Right by a character or a word; with `select` the selection grows.
  void MoveCaret(int direction, bool word, bool select);
  // Home (0) and End (the text's size), or any character start.
  void MoveCaretTo(std::size_t offset, bool select);
  void SelectAll();
  // What the field draws: the text, or one dot per character of a password.
  std::string Shown() const;
  // Where a byte offset of the text falls in Shown().
  std::size_t ShownOffset(std::size_t textOffset) const;
  // Reference units the text is drawn shifted to the left, so that the caret shows in a text
  // longer than the field (kept by the UI system as the caret moves).
  float scroll = 0.0f;

 private:
  void Changed();
  std::size_t PreviousStart(std::size_t i, bool word) const;
  std::size_t NextStart(std::size_t i, bool word) const;
  std::string FilteredCharacters(const std::string& s) const;

  std::string text_;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
  mutable int refused_ = 0;
  std::vector<std::function<void(const std::string&)>> changed_;
  std::vector<std::function<void(const std::string&)>> endEdit_;
};

// Lays out the active children of its node top to bottom, each at its own height.
class VerticalList : public Component {
  LEGIONS_COMPONENT(VerticalList)
 public:
  float spacing = 8.0f;
  float padding = 0.0f;
};

// Lays out the active children of its node in rows of `columns` cells.
class GridList : public Component {
  LEGIONS_COMPONENT(GridList)
 public:
  glm::vec2 cellSize{100.0f, 100.0f};
  glm::vec2 spacing{8.0f, 8.0f};
  int columns = 4;
  float padding = 0.0f;
};

// Clips its children to its rect and scrolls them vertically.
class ScrollView : public Component {
  LEGIONS_COMPONENT(ScrollView)
 public:
  float offset = 0.0f;         // how far the content is scrolled up, in reference units
  float contentHeight = 0.0f;  // set by the layout pass
  void ScrollBy(float dy);
};

// UTF-8 helpers for length limits counted in characters.
std::string Utf8Truncate(const std::string& s, int maxCodePoints);
int Utf8Length(const std::string& s);
// Drops white space (ASCII and Unicode, the ideographic space included) from both ends:
// what a player types or pastes around a name or a code is not part of it.
std::string Utf8TrimSpaces(std::string_view s);
