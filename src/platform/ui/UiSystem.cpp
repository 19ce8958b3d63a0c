#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <vector>

#include "platform/core/World.h"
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

ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

ScreenRect Place(const Rect& r, const ScreenRect& parent) {
  if (r.stretch)
    return {parent.x + r.inset, parent.y + r.inset, std::max(0.0f, parent.w - 2 * r.inset),
            std::max(0.0f, parent.h - 2 * r.inset)};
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
  float contentBottom = mine.y;
  for (auto& ch : n.children()) {
    if (!ch->HasWidgets() || !ShownBelowShown(*ch)) continue;
    Rect* cr = ch->Get<Rect>();
    if (vlist && cr) {
      ScreenRect placed{mine.x + vlist->padding, cursor, cr->stretch ? mine.w - 2 * vlist->padding : cr->size.x,
                        cr->size.y};
      cursor += cr->size.y + vlist->spacing;
      PlaceListed(*ch, *cr, placed, childClip);
      contentBottom = std::max(contentBottom, placed.y + placed.h - scrollDy);
      continue;
    }
    if (grid && cr) {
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
    scroll->offset = std::clamp(scroll->offset, 0.0f, std::max(0.0f, scroll->contentHeight - mine.h));
  }
}

void UiSystem::PlaceListed(Node& child, Rect& rect, const ScreenRect& placed, const ScreenRect& clip) {
  rect.screen = placed;
  rect.clip = clip;
  for (auto& gc : child.children())
    if (gc->HasWidgets() && ShownBelowShown(*gc)) LayoutNode(*gc, placed, clip);
}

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
  visible.w = std::min(r->screen.x + r->screen.w, r->clip.x + r->clip.w) - visible.x;
  visible.h = std::min(r->screen.y + r->screen.h, r->clip.y + r->clip.h) - visible.y;
  if (visible.w <= 0 || visible.h <= 0) return "it is outside its view";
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
    return true;
  }
  return false;
}

void UiSystem::Focus(InputField* f) {
  InputField* previous = focused_.Get();
  if (previous == f) return;
  focused_ = f ? MakeHandle(*f) : Handle<InputField>();
  if (previous) previous->EndEdit();
  if (f) f->focused = true;
}

void UiSystem::PointerDown(float x, float y) {
  Layout();
  Pressable* target = PressableAt(HitTest(x, y));
  pressed_ = (target && IsInteractable(*target)) ? MakeHandle(*target) : Handle<Pressable>();
  Pressable* pressed = pressed_.Get();
  // Pressing anything but the field being edited ends the edit.
  Focus(dynamic_cast<InputField*>(pressed));
  if (pressed) pressed->OnPointerDown({x, y});
}

void UiSystem::PointerMove(float x, float y) {
  if (Pressable* pressed = pressed_.Get(); pressed && IsShown(pressed->node())) pressed->OnPointerDrag({x, y});
}

void UiSystem::PointerUp(float x, float y) {
  Pressable* was = pressed_.Get();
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
      s->ScrollBy(dy);
      return;
    }
    if (auto* p = n->Get<Pressable>(); p && IsInteractable(*p) && p->OnWheel(dy)) return;
  }
}
