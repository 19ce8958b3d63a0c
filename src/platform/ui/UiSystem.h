// Layout, hit testing and pointer handling for the widget tree.
//
// Pure platform code: the presenter reports pointer events in reference coordinates and
// draws what Layout() placed; the automation driver presses widgets through the same hit
// test, so a press that a cover or an overlay would block fails in a script as it would
// for a player.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Node.h"
#include "platform/ui/Widgets.h"

class World;
class Node;

class UiSystem {
 public:
  explicit UiSystem(World& world) : world_(world) {}

  // Places every active widget node (Rect.screen, Rect.clip) and the children of lists.
  void Layout();

  // The top-most active node under the point that takes the pointer (an Image that blocks
  // input, or a Pressable widget), or nullptr.
  Node* HitTest(float x, float y) const;

  // The pressable widget that a press on `hit` reaches: the nearest at or above it.
  static Pressable* PressableAt(Node* hit);

  // Pointer events from the presenter, in reference coordinates. Clicks fire on release
  // over the widget that was pressed.
  void PointerDown(float x, float y);
  void PointerUp(float x, float y);
  void PointerMove(float x, float y);
  void Wheel(float x, float y, float dy);

  // Esc: presses, as a player would, the close button of the topmost panel — the last (in
  // tree order) shown, interactable Button named "BtClose" or "btClose" that nothing
  // covers. Returns whether there was one.
  bool PressTopmostClose();

  // Why a player could not press this widget now; empty when they could.
  std::string WhyNotPressable(Component& widget);

  // The field being edited; nullptr once it is destroyed.
  InputField* Focused() const { return focused_.Get(); }
  void Focus(InputField* f);

  // Editing keys, as the presenter hears them, each applied to the field being edited at
  // once and in the order they came, so no key is lost however fast they come. Each returns
  // false when no field is edited: the key is then the game's.
  enum class FieldKey {
    Backspace, Delete, Left, Right, Home, End,
    SelectAll, Copy, Cut, Paste,  // Ctrl+A, C, X, V
    Tab,     // to the next field in screen order (with shift the one before)
    Enter,   // ends the edit
    Escape,  // puts back the text the field had when the edit began, and ends the edit
  };
  bool FieldKeyDown(FieldKey key, bool shift, bool ctrl);
  // Text typed (or committed by an input method) into the field being edited.
  bool TypeText(const std::string& utf8);
  // The edited fields in the order Tab visits them: shown, editable and uncovered, top to
  // bottom and left to right.
  std::vector<InputField*> TabOrder();

  // The width of a line of text at a font size, in reference units. The window measures
  // with its font; headless runs estimate (a Chinese character is as wide as the size, others
  // half), which is close enough for a caret placed by a click.
  void SetTextMeasure(std::function<float(std::string_view text, float fontSize)> measure) {
    measure_ = std::move(measure);
  }
  float MeasureText(std::string_view text, float fontSize) const;

 private:
  void LayoutNode(Node& n, const ScreenRect& parent, const ScreenRect& clip);
  // A child that a list placed itself: its rect, then its own subtree.
  void PlaceListed(Node& child, Rect& rect, const ScreenRect& placed, const ScreenRect& clip);
  Node* HitNode(Node& n, float x, float y, bool anchored = false) const;
  // The character start of the field's text nearest to a pointer's x.
  std::size_t CaretAt(const InputField& f, float x) const;
  // Shifts the field's text so the caret stays inside it.
  void KeepCaretShown(InputField& f) const;

  World& world_;
  Handle<Pressable> pressed_;  // the widget under the pointer since it went down
  Handle<InputField> focused_;
  std::string textBeforeEdit_;  // what Escape puts back
  std::function<float(std::string_view, float)> measure_;
};

// Whether the node is live, active in the hierarchy and not being destroyed.
bool IsShown(const Node& n);
// Whether a widget takes presses: interactable / editable, and shown.
bool IsInteractable(Component& widget);
