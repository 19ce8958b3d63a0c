// Layout, hit testing and pointer handling for the widget tree.
//
// Pure platform code: the presenter reports pointer events in reference coordinates and
// draws what Layout() placed; the automation driver presses widgets through the same hit
// test, so a press that a cover or an overlay would block fails in a script as it would
// for a player.
#pragma once

#include <string>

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

 private:
  void LayoutNode(Node& n, const ScreenRect& parent, const ScreenRect& clip);
  // A child that a list placed itself: its rect, then its own subtree.
  void PlaceListed(Node& child, Rect& rect, const ScreenRect& placed, const ScreenRect& clip);
  Node* HitNode(Node& n, float x, float y, bool anchored = false) const;

  World& world_;
  Handle<Pressable> pressed_;  // the widget under the pointer since it went down
  Handle<InputField> focused_;
};

// Whether the node is live, active in the hierarchy and not being destroyed.
bool IsShown(const Node& n);
// Whether a widget takes presses: interactable / editable, and shown.
bool IsInteractable(Component& widget);
