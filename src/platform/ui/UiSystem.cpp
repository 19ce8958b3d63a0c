/*
 * Places the widget tree on the reference screen and turns pointer and key events into presses,
 * drags, scrolling and text edits. Layout() walks down from the roots and writes screen and clip
 * into the rects; HitTest() reads them back, so pointer down, pointer up and wheel lay out first.
 * A press spans two calls: PointerDown() stores the widget in pressed_, and PointerUp() clears it
 * and fires the press if the pointer is still over that widget. The edited field is held in
 * focused_, set through Focus(), which also saves the text that Escape puts back.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/World.h"
#include "platform/services/Clipboard.h"
#include "platform/ui/WorldAnchor.h"

bool IsShown(const Node& n) { return n.Live() && !n.Destroyed() && n.ActiveInHierarchy(); }

namespace {
// A child of a shown node is shown when it is itself active: no walk up the tree again.
bool ShownBelowShown(const Node& n) { return n.activeSelf() && n.Live() && !n.Destroyed(); }
}  // namespace

bool IsInteractable(Component& widget) {
  if (!IsShown(widget.node())) return false;
  auto* p = dynamic_cast<Pressable*>(&widget);
  return p && p->Interactable();
}

namespace {

// Rects that do not meet get a width or height of 0, so they contain no point: x 0..100 against
// 150..200 gives x0 = 150, x1 = 100, w = 0.
ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

ScreenRect Place(const Rect& r, const ScreenRect& parent) {
  if (r.stretch)
    return {parent.x + r.inset, parent.y + r.inset, std::max(0.0f, parent.w - 2 * r.inset),
            std::max(0.0f, parent.h - 2 * r.inset)};
  // Finds the anchor point, then takes off the pivot's share of the size. A 100 x 100 rect with
  // anchor and pivot 0.5 and position 0 on the 1920 x 1080 screen has ax = 960, ay = 540 and
  // starts at (910, 490).
  float ax = parent.x + parent.w * r.anchor.x + r.position.x;
  float ay = parent.y + parent.h * r.anchor.y + r.position.y;
  return {ax - r.size.x * r.pivot.x, ay - r.size.y * r.pivot.y, r.size.x, r.size.y};
}

}  // namespace

void UiSystem::Layout() {
  ScreenRect screen{0, 0, kReferenceWidth, kReferenceHeight};
  // Only trees that hold widgets: battle units and other scene objects cost nothing here.
  for (auto& root : world_.Roots())
    if (root->HasWidgets() && IsShown(*root)) LayoutNode(*root, screen, screen);
}

void UiSystem::LayoutNode(Node& n, const ScreenRect& parent, const ScreenRect& clip) {
  Rect* rect = n.Get<Rect>();
  ScreenRect mine = parent;
  ScreenRect ownClip = clip;
  if (rect) {
    mine = Place(*rect, parent);
    // A widget over a world point that is out of view is laid out empty, subtree and all.
    if (auto* anchor = n.Get<WorldAnchor>(); anchor && !anchor->Place(*rect, mine)) ownClip = {};
    rect->screen = mine;
    rect->clip = ownClip;
  }
  ScreenRect childClip = ownClip;
  auto* scroll = n.Get<ScrollView>();
  if (scroll) childClip = Intersect(ownClip, mine);

  // Lists place their children themselves; the children's anchors are ignored then.
  auto* vlist = n.Get<VerticalList>();
  auto* grid = n.Get<GridList>();
  float scrollDy = scroll ? -scroll->offset : 0.0f;
  float cursor = mine.y + (vlist ? vlist->padding : grid ? grid->padding : 0.0f) + scrollDy;
  int cell = 0;
  // Measured as if the offset were 0: scrollDy is taken off again below, so scrolling does not
  // change the content height.
  float contentBottom = mine.y;
  for (auto& ch : n.children()) {
    if (!ch->HasWidgets() || !ShownBelowShown(*ch)) continue;
    Rect* cr = ch->Get<Rect>();
    // With both lists on one node the vertical one wins. A child without a Rect falls through to
    // the plain layout and takes no place in the list.
    if (vlist && cr) {
      ScreenRect placed{mine.x + vlist->padding, cursor, cr->stretch ? mine.w - 2 * vlist->padding : cr->size.x,
                        cr->size.y};
      cursor += cr->size.y + vlist->spacing;
      PlaceListed(*ch, *cr, placed, childClip);
      contentBottom = std::max(contentBottom, placed.y + placed.h - scrollDy);
      continue;
    }
    if (grid && cr) {
      // The max keeps a column count of 0 from dividing by zero. With 4 columns, cell 5 lands in
      // column 1 of row 1. Hidden children were skipped above and leave no gap.
      int col = cell % std::max(1, grid->columns), row = cell / std::max(1, grid->columns);
      ++cell;
      ScreenRect placed{mine.x + grid->padding + col * (grid->cellSize.x + grid->spacing.x),
                        mine.y + grid->padding + row * (grid->cellSize.y + grid->spacing.y) + scrollDy,
                        grid->cellSize.x, grid->cellSize.y};
      PlaceListed(*ch, *cr, placed, childClip);
      contentBottom = std::max(contentBottom, placed.y + placed.h - scrollDy);
      continue;
    }
    ScreenRect shifted = mine;
    shifted.y += scrollDy;
    LayoutNode(*ch, scroll ? shifted : mine, childClip);
    if (cr) contentBottom = std::max(contentBottom, cr->screen.y + cr->screen.h - scrollDy);
  }
  if (scroll) {
    scroll->contentHeight = contentBottom - mine.y;
    // Content 900 high in a view of 600 allows offsets 0 to 300; content that fits forces the
    // offset to 0.
    scroll->offset = std::clamp(scroll->offset, 0.0f, std::max(0.0f, scroll->contentHeight - mine.h));
  }
}

// The list decides the child's place, so its anchor, pivot and position are not read.
// Grandchildren go back through LayoutNode() with the placed rect as parent.
void UiSystem::PlaceListed(Node& child, Rect& rect, const ScreenRect& placed, const ScreenRect& clip) {
  rect.screen = placed;
  rect.clip = clip;
  for (auto& gc : child.children())
    if (gc->HasWidgets() && ShownBelowShown(*gc)) LayoutNode(*gc, placed, clip);
}

// Lets a press on an icon inside a button reach the button. A locked widget is returned too, so
// callers check IsInteractable() and the press does not slip to a widget further up.
Pressable* UiSystem::PressableAt(Node* hit) {
  for (Node* n = hit; n; n = n->parent())
    if (auto* p = n->Get<Pressable>()) return p;
  return nullptr;
}

Node* UiSystem::HitNode(Node& n, float x, float y, bool anchored) const {
  if (!n.HasWidgets() || !IsShown(n)) return nullptr;
  if (!anchored && n.Get<WorldAnchor>()) return nullptr;  // beneath the screen's widgets: tried last
  // Later children are on top: look at them first.
  for (auto it = n.children().rbegin(); it != n.children().rend(); ++it)
    if (Node* h = HitNode(**it, x, y, anchored)) return h;
  // Tested after the children and without limiting them: a child that sticks out of its parent can
  // still be hit where its clip allows.
  const Rect* r = n.Get<Rect>();
  if (!r || !r->screen.Contains(x, y) || !r->clip.Contains(x, y)) return nullptr;
  if (auto* img = n.Get<Image>(); img && img->blocksInput) return &n;
  if (n.Get<Pressable>()) return &n;
  return nullptr;
}

Node* UiSystem::HitTest(float x, float y) const {
  auto& roots = world_.Roots();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it)
    if (Node* h = HitNode(**it, x, y)) return h;
  // Then the arena's widgets, the nearest first.
  std::vector<const WorldAnchor*> anchored;
  WorldAnchor::OnScreen(world_, anchored);
  for (auto it = anchored.rbegin(); it != anchored.rend(); ++it)
    if (Node* h = HitNode((*it)->node(), x, y, true)) return h;
  return nullptr;
}

std::string UiSystem::WhyNotPressable(Component& widget) {
  Node& n = widget.node();
  if (!IsShown(n)) return "it is hidden";
  if (!IsInteractable(widget)) return "it is not interactable";
  Layout();
  const Rect* r = n.Get<Rect>();
  if (!r) return "";
  ScreenRect visible = r->screen;
  visible.x = std::max(visible.x, r->clip.x);
  visible.y = std::max(visible.y, r->clip.y);
  // The right edge less the left edge already moved in: x 100..300 clipped to 150..250 gives x =
  // 150 and w = 100. Without overlap the result is 0 or less.
  visible.w = std::min(r->screen.x + r->screen.w, r->clip.x + r->clip.w) - visible.x;
  visible.h = std::min(r->screen.y + r->screen.h, r->clip.y + r->clip.h) - visible.y;
  if (visible.w <= 0 || visible.h <= 0) return "it is outside its view";
  // The visible part's centre is tested, so a widget half scrolled out of view is judged at a
  // point the player can see.
  glm::vec2 c = visible.Centre();
  Node* hit = HitTest(c.x, c.y);
  if (static_cast<Component*>(PressableAt(hit)) == &widget) return "";
  return "it is covered by " + (hit ? hit->name : std::string("nothing"));
}

bool UiSystem::PressTopmostClose() {
  std::vector<Button*> closers;
  world_.ForEachComponent([&](Component& c) {
    if (auto* b = dynamic_cast<Button*>(&c); b && (b->node().name == "BtClose" || b->node().name == "btClose"))
      closers.push_back(b);
  });
  for (auto it = closers.rbegin(); it != closers.rend(); ++it) {
    if (!WhyNotPressable(**it).empty()) continue;
    (*it)->Click();
    // Leaves at once: the click's listeners may have destroyed widgets, and the other pointers in
    // closers are not used again.
    return true;
  }
  return false;
}

void UiSystem::Focus(InputField* f) {
  InputField* previous = focused_.Get();
  // Clicking again in the field being edited keeps textBeforeEdit_, so Escape still goes back to
  // where the edit began.
  if (previous == f) return;
  // Switched before EndEdit(), so an end-edit listener that asks Focused() already gets the new
  // field, or none.
  focused_ = f ? MakeHandle(*f) : Handle<InputField>();
  if (previous) previous->EndEdit();
  if (f) {
    f->focused = true;
    textBeforeEdit_ = f->TextValue();
  }
}

void UiSystem::PointerDown(float x, float y) {
  Layout();
  Pressable* target = PressableAt(HitTest(x, y));
  // A locked widget is not remembered, so it gets no drag, release or press. The edit in progress
  // still ends, as field is then null.
  pressed_ = (target && IsInteractable(*target)) ? MakeHandle(*target) : Handle<Pressable>();
  Pressable* pressed = pressed_.Get();
  // Pressing anything but the field being edited ends the edit.
  auto* field = dynamic_cast<InputField*>(pressed);
  Focus(field);
  if (field) {
    field->MoveCaretTo(CaretAt(*field, x), false);
    KeepCaretShown(*field);
  }
  if (pressed) pressed->OnPointerDown({x, y});
}

void UiSystem::PointerMove(float x, float y) {
  Pressable* pressed = pressed_.Get();
  if (!pressed || !IsShown(pressed->node())) return;
  // Dragging across the field being edited selects.
  if (auto* field = dynamic_cast<InputField*>(pressed); field && field == Focused()) {
    // Passing true leaves the anchor where PointerDown() put it, so the selection runs from there
    // to the pointer.
    field->MoveCaretTo(CaretAt(*field, x), true);
    KeepCaretShown(*field);
  }
  pressed->OnPointerDrag({x, y});
}

float UiSystem::MeasureText(std::string_view text, float fontSize) const {
  if (measure_) return measure_(text, fontSize);
  float w = 0.0f;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and add no width. At size 30, one Latin
  // letter and one Chinese character measure 15 + 30 = 45.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) w += c < 0x80 ? fontSize * 0.5f : fontSize;
  return w;
}

std::size_t UiSystem::CaretAt(const InputField& f, float x) const {
  const Rect* r = f.node().Get<Rect>();
  if (!r) return f.TextValue().size();
  // The pointer in the text's own coordinates: field at x 100, padding 12, scroll 40 and pointer
  // at 152 give 80.
  const float at = x - (r->screen.x + InputField::kPadding) + f.scroll;
  const std::string& text = f.TextValue();
  const std::string shown = f.Shown();
  std::size_t best = 0;
  float bestDistance = std::abs(at);
  for (std::size_t i = 1; i <= text.size(); ++i) {
    // Skips offsets inside a multi-byte character, so the caret cannot split one.
    if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    const float d = std::abs(at - MeasureText(std::string_view(shown).substr(0, f.ShownOffset(i)), f.fontSize));
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

void UiSystem::KeepCaretShown(InputField& f) const {
  const Rect* r = f.node().Get<Rect>();
  if (!r) return;
  const float inner = std::max(0.0f, r->screen.w - 2 * InputField::kPadding);
  const std::string shown = f.Shown();
  const float caret = MeasureText(std::string_view(shown).substr(0, f.ShownOffset(f.Caret())), f.fontSize);
  const float whole = MeasureText(shown, f.fontSize);
  // With 200 units of room and the caret at 260, scroll becomes 60. If the caret then goes back to
  // 30, the next line sets it to 30.
  if (caret - f.scroll > inner) f.scroll = caret - inner;
  if (caret < f.scroll) f.scroll = caret;
  // Closes the gap an erase leaves at the right: text 220 wide in 200 units allows a scroll of 20
  // at most.
  f.scroll = std::clamp(f.scroll, 0.0f, std::max(0.0f, whole - inner));
}

std::vector<InputField*> UiSystem::TabOrder() {
  std::vector<InputField*> fields;
  world_.ForEachComponent([&](Component& c) {
    if (auto* f = dynamic_cast<InputField*>(&c); f && WhyNotPressable(*f).empty()) fields.push_back(f);
  });
  std::stable_sort(fields.begin(), fields.end(), [](InputField* a, InputField* b) {
    const ScreenRect& ra = a->node().Get<Rect>()->screen;
    const ScreenRect& rb = b->node().Get<Rect>()->screen;
    // Fields on one line (their tops within a few units) go left to right.
    if (std::abs(ra.y - rb.y) > 4.0f) return ra.y < rb.y;
    return ra.x < rb.x;
  });
  return fields;
}

bool UiSystem::TypeText(const std::string& utf8) {
  InputField* f = Focused();
  if (!f) return false;
  f->Insert(utf8);
  KeepCaretShown(*f);
  // True even when the field's rules refused the text: the input was still meant for the field.
  return true;
}

bool UiSystem::FieldKeyDown(FieldKey key, bool shift, bool ctrl) {
  InputField* f = Focused();
  if (!f && key == FieldKey::Tab) {
    // Tab with nothing edited starts at the first field.
    std::vector<InputField*> order = TabOrder();
    if (order.empty()) return false;
    InputField* first = shift ? order.back() : order.front();
    Focus(first);
    first->SelectAll();
    KeepCaretShown(*first);
    return true;
  }
  if (!f) return false;
  Clipboard* clipboard = world_.Service<Clipboard>();
  switch (key) {
    case FieldKey::Backspace: f->Erase(false, ctrl); break;
    case FieldKey::Delete: f->Erase(true, ctrl); break;
    case FieldKey::Left: f->MoveCaret(-1, ctrl, shift); break;
    case FieldKey::Right: f->MoveCaret(1, ctrl, shift); break;
    case FieldKey::Home: f->MoveCaretTo(0, shift); break;
    case FieldKey::End: f->MoveCaretTo(f->TextValue().size(), shift); break;
    case FieldKey::SelectAll: f->SelectAll(); break;
    case FieldKey::Copy:
    case FieldKey::Cut:
      // A password never leaves its field.
      if (f->password || !f->HasSelection() || !clipboard) break;
      // Cut erases only after the clipboard has taken the text, so a failed copy loses nothing.
      if (!clipboard->SetText(f->SelectedText())) break;
      if (key == FieldKey::Cut) f->Erase(false, false);
      break;
    case FieldKey::Paste:
      if (clipboard) f->Insert(clipboard->GetText());
      break;
    case FieldKey::Tab: {
      std::vector<InputField*> order = TabOrder();
      auto it = std::find(order.begin(), order.end(), f);
      // A field that has become covered or locked is not in the order; Tab then moves nowhere but
      // still counts as used.
      if (order.empty() || it == order.end()) break;
      const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(order.size());
      // Adding n - 1 steps back without going negative: of 3 fields, shift from index 0 gives (0 +
      // 2) % 3 = 2.
      const std::ptrdiff_t i = ((it - order.begin()) + (shift ? n - 1 : 1)) % n;
      InputField* next = order[static_cast<std::size_t>(i)];
      if (next == f) break;
      Focus(next);
      // As in a desktop dialog, the field tabbed into has its text selected.
      next->SelectAll();
      KeepCaretShown(*next);
      return true;
    }
    case FieldKey::Enter: Focus(nullptr); return true;
    case FieldKey::Escape:
      // Put back before the edit ends, so end-edit listeners hear the restored text; value-changed
      // listeners are told too if it differs.
      f->SetTextAsTyped(textBeforeEdit_);
      Focus(nullptr);
      return true;
  }
  KeepCaretShown(*f);
  return true;
}

void UiSystem::PointerUp(float x, float y) {
  Pressable* was = pressed_.Get();
  // Cleared before the callbacks run, so they find no press still in progress.
  pressed_.Reset();
  if (!was) return;
  // A drag ends wherever the pointer is let go, also when the widget was locked meanwhile.
  was->OnPointerUp({x, y});
  if (!IsInteractable(*was)) return;
  Layout();
  if (PressableAt(HitTest(x, y)) != was) return;
  was->OnPress();
}

void UiSystem::Wheel(float x, float y, float dy) {
  Layout();
  for (Node* n = HitTest(x, y); n; n = n->parent()) {
    if (auto* s = n->Get<ScrollView>()) {
      // The nearest scroll view takes the turn even when it is already at its end, so an outer one
      // stays still.
      s->ScrollBy(dy);
      return;
    }
    // A locked widget, or one whose OnWheel() returns false, lets the turn go on upwards.
    if (auto* p = n->Get<Pressable>(); p && IsInteractable(*p) && p->OnWheel(dy)) return;
  }
}
