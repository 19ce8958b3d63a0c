/*
 * Turns a tree of UI nodes into ImGui draw commands. PaintWidgets starts with the nodes pinned to
 * world points and then takes the roots; from each, Painter::Visit goes parent before child,
 * passing the shade down and clipping a node's widgets to that node's own clip. Rectangles go
 * through the context's Letterbox first, so the paint methods work in window units. Text is given
 * a face, broken or shortened into lines, and placed by PaintLines. LineOf and FieldLine::XAt work
 * out where an input field's characters sit, and CollectMissingGlyphs makes a similar walk without
 * drawing.
 */
#include "render/WidgetPainter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include <imgui_internal.h>  // ImTextCharFromUtf8

#include "platform/core/World.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/Sprites.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/WorldAnchor.h"
#include "render/WorldRenderer.h"

namespace {

// Passed by value down the tree, so a disabled parent darkens its descendants but not its
// siblings. Alpha is left alone.
struct Shade {
  float rgb = 1.0f;  // 1 = as built, less = darker (a control that cannot be used)
};

// Clamping comes after shading, so a channel above 1 saturates instead of spilling into its
// neighbour. A channel of 0.5 under a shade of 0.5 gives 0.25 * 255 = 63.75, stored as 64.
ImU32 ToU32(Color c, Shade s = {}) {
  auto ch = [](float v) { return static_cast<ImU32>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return IM_COL32(ch(c.r * s.rgb), ch(c.g * s.rgb), ch(c.b * s.rgb), ch(c.a));
}

Color Tint(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Rectangles that do not meet give a size of zero, not a negative one: spans 0..10 and 20..30 give
// x0 = 20, x1 = 10 and width 0, which Empty catches.
ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool Empty(const ScreenRect& r) { return r.w <= 0.0f || r.h <= 0.0f; }

ImVec2 Min(const ScreenRect& r) { return {r.x, r.y}; }
ImVec2 Max(const ScreenRect& r) { return {r.x + r.w, r.y + r.h}; }

// Halves go up for negative values too: -2.5 becomes -2, where std::round would give -3.
float Snap(float v) { return std::floor(v + 0.5f); }

// Needs s < end. The step is at least one byte whatever the decoder reports, so loops built on it
// must finish.
const char* NextChar(const char* s, const char* end) {
  unsigned int c;
  int n = ImTextCharFromUtf8(&c, s, end);
  return s + std::max(n, 1);
}

// Lines of text, each aligned on its own, centred as a block on the box's middle.
void PaintLines(ImDrawList* list, const ImFont& face, float px, const std::vector<std::string_view>& lines,
                const ScreenRect& box, Align align, ImU32 col) {
  // The line pitch is the font size with no extra leading. Two lines of 20 in a box 100 high start
  // 30 below its top.
  const float lineH = px;
  float y = box.y + (box.h - lineH * static_cast<float>(lines.size())) * 0.5f;
  for (auto line : lines) {
    const char* b = line.data();
    const char* e = b + line.size();
    // The end pointer has to be passed, because a line is a slice of a longer string with no
    // terminating zero.
    float w = face.CalcTextSizeA(px, FLT_MAX, 0.0f, b, e).x;
    // A line wider than the box overhangs both sides equally when centred, and the left side when
    // right-aligned.
    float x = align == Align::Left ? box.x : align == Align::Right ? box.x + box.w - w : box.x + (box.w - w) * 0.5f;
    // Only the drawn position is rounded; y keeps its fraction, so rounding does not add up over
    // many lines.
    list->AddText(&face, px, {Snap(x), Snap(y)}, col, b, e);
    y += lineH;
  }
}

// The clip of a text: its own rect across, at least one line high (a label built a little
// short of its font still shows), and never outside the clip it inherited.
ScreenRect TextClip(const ScreenRect& box, const ScreenRect& inherited, float lineH, int lines) {
  // A box 10 high holding one line of 16 gets a clip 16 high that starts 3 above the box, matching
  // where PaintLines centres the line.
  float h = std::max(box.h, lineH * static_cast<float>(lines));
  ScreenRect own{box.x, box.y + (box.h - h) * 0.5f, box.w, h};
  return Intersect(own, inherited);
}

}  // namespace

// The edited field is recognised by address, so ctx.editing must point at the field in the tree
// and not at a copy. Scroll is kept in layout units and scaled here with the padding and font
// size.
FieldLine LineOf(const InputField& f, const ScreenRect& win, const PaintContext& ctx) {
  FieldLine l;
  const float pad = InputField::kPadding * ctx.box.scale;
  l.inner = {win.x + pad, win.y, std::max(0.0f, win.w - 2 * pad), win.h};
  l.left = l.inner.x - (&f == ctx.editing ? f.scroll * ctx.box.scale : 0.0f);
  l.shown = f.Shown();
  l.px = f.fontSize * ctx.box.scale;
  l.face = ctx.fonts && ctx.fonts->body ? FaceFor(*ctx.fonts, l.shown, l.px) : nullptr;
  return l;
}

// Measures the text before the offset, which must lie on a character boundary. Offsets past the
// end count as the end, and without a face the answer is the left edge.
float FieldLine::XAt(std::size_t shownOffset) const {
  if (!face) return left;
  shownOffset = std::min(shownOffset, shown.size());
  return left + face->CalcTextSizeA(px, FLT_MAX, 0.0f, shown.data(), shown.data() + shownOffset).x;
}

namespace {

// Visit is the way in, and it needs a list in the context, which PaintWidgets checks beforehand.
class Painter {
 public:
  explicit Painter(const PaintContext& ctx) : c_(ctx) {}

  // Skips the subtrees of widgets over world points unless `anchored` (painting one of them).
  void Visit(const Node& n, Shade shade, bool anchored = false) {
    // This ends the whole subtree, so children of a hidden node are not visited either.
    if (!n.HasWidgets() || !IsShown(n)) return;
    // PaintWidgets paints these from their own list; going on here would draw them a second time
    // from the roots.
    if (!anchored && n.Get<WorldAnchor>()) return;
    // Shades multiply, so a disabled control inside another disabled one is drawn at 0.5 * 0.5 =
    // 0.25.
    if (Disabled(n)) shade.rgb *= kDisabledShade;
    if (const Rect* r = n.Get<Rect>()) {
      ScreenRect win = c_.box.ToWindowRect(r->screen);
      ScreenRect clip = Intersect(c_.box.ToWindowRect(r->clip), c_.box.Viewport());
      // An empty clip skips this node's own widgets but not its children, which bring their own
      // clips.
      if (!Empty(clip)) {
        // False replaces the current clip instead of narrowing it; the rectangle was already
        // intersected in full above.
        c_.list->PushClipRect(Min(clip), Max(clip), false);
        // The order of these tests is the stacking order within a node: the image lies at the
        // bottom and the text on top.
        if (auto* img = n.Get<Image>()) PaintImage(*img, win, shade);
        if (auto* s = n.Get<Slider>()) PaintSlider(*s, win, shade);
        if (auto* j = n.Get<Joystick>()) PaintJoystick(*j, win, shade);
        if (auto* f = n.Get<InputField>()) {
          PaintField(*f, win, clip, shade);
          // The flag is raised here but not lowered, so the caller has to clear it before
          // painting.
          if (c_.fieldShown && f->editable) *c_.fieldShown = true;
        }
        if (auto* t = n.Get<Text>()) PaintText(*t, win, clip, shade);
        c_.list->PopClipRect();
      }
    }
    for (auto& ch : n.children()) Visit(*ch, shade, anchored);
  }

 private:
  static bool Disabled(const Node& n) {
    auto* p = n.Get<Pressable>();
    return p && p->DimsWhenLocked() && !p->Interactable();
  }

  void PaintImage(const Image& img, const ScreenRect& win, Shade shade) {
    float fill = std::clamp(img.fillAmount, 0.0f, 1.0f);
    // The fill runs from the left: a bar 200 wide at 0.25 covers its first 50 units.
    if (fill <= 0.0f || Empty(win)) return;
    ScreenRect filled{win.x, win.y, win.w * fill, win.h};
    // A name that is not found is treated like an empty one and falls back to the plain rectangle.
    const SpriteDesc* sprite = img.sprite.empty() || !c_.sprites ? nullptr : c_.sprites->Find(img.sprite);
    if (!sprite) {
      c_.list->AddRectFilled(Min(filled), Max(filled), ToU32(img.color, shade));
      return;
    }
    // A partly filled sprite is the whole sprite seen through the filled part.
    c_.list->PushClipRect(Min(filled), Max(filled), true);
    PaintSprite(img.sprite, *sprite, img.color, win, shade);
    c_.list->PopClipRect();
  }

  void PaintSprite(const std::string& name, const SpriteDesc& d, Color tint, const ScreenRect& win, Shade shade) {
    const float side = std::min(win.w, win.h);
    // A twentieth of the shorter side, but at least 1: a side of 64 gives 3.2, rounded to 3.
    const float border = std::max(1.0f, std::round(side * 0.05f));
    const ImVec2 centre{win.x + win.w * 0.5f, win.y + win.h * 0.5f};
    if (d.round) {
      const float radius = side * 0.5f;
      c_.list->AddCircleFilled(centre, radius, ToU32(Tint(d.background, tint), shade));
      // The stroke is centred on its path, so pulling the radius in by half the border keeps the
      // ring's outer edge on the disc's edge.
      c_.list->AddCircle(centre, radius - border * 0.5f, ToU32(Tint(d.frame, tint), shade), 0, border);
    } else {
      const float rounding = side * 0.08f;
      c_.list->AddRectFilled(Min(win), Max(win), ToU32(Tint(d.background, tint), shade), rounding);
      ImVec2 half{border * 0.5f, border * 0.5f};
      c_.list->AddRect({win.x + half.x, win.y + half.y}, {win.x + win.w - half.x, win.y + win.h - half.y},
                       ToU32(Tint(d.frame, tint), shade), rounding, 0, border);
    }
    // A portrait is looked up by the sprite's name and takes the place of the glyph.
    if (const PortraitAtlas::Cell* cell = c_.portraits ? c_.portraits->Find(name) : nullptr) {
      // With a border of 3 the picture starts 4.5 in, leaving a gap of 1.5 inside the frame. Its
      // square is built on the shorter side, so a wide box does not stretch it.
      const float inset = border * 1.5f;
      const ImVec2 lo{centre.x - side * 0.5f + inset, centre.y - side * 0.5f + inset};
      const ImVec2 hi{centre.x + side * 0.5f - inset, centre.y + side * 0.5f - inset};
      // The handle is widened to pointer size before it is reinterpreted as a texture id.
      const ImTextureID tex = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(c_.portraits->texture));
      c_.list->AddImageRounded(tex, lo, hi, {cell->u0, cell->v0}, {cell->u1, cell->v1}, ToU32(tint, shade),
                               d.round ? side * 0.5f : side * 0.06f);
      return;
    }
    if (d.glyph.empty() || !c_.fonts || !c_.fonts->body) return;
    // Glyphs of several characters are set smaller to fit: on a side of 100, one character is 56
    // high and two are 36.
    const float px = side * (Utf8Length(d.glyph) > 1 ? 0.36f : 0.56f);
    const ImFont* face = FaceFor(*c_.fonts, d.glyph, px);
    auto lines = WrapLines(*face, px, d.glyph, win.w);
    PaintLines(c_.list, *face, px, lines, win, Align::Centre, ToU32(Tint(d.glyphColor, tint), shade));
  }

  void PaintText(const Text& t, const ScreenRect& win, const ScreenRect& clip, Shade shade) {
    if (t.text.empty() || !c_.fonts || !c_.fonts->body) return;
    const float px = t.fontSize * c_.box.scale;
    if (px < 1.0f) return;
    const ImFont* face = FaceFor(*c_.fonts, t.text, px);
    // Must stay a named local, because the view in the next line points into it until PaintLines
    // has run.
    const std::string fitted = t.ellipsis ? FitOneLine(*face, px, t.text, win.w) : std::string();
    auto lines = t.ellipsis ? std::vector<std::string_view>{fitted} : WrapLines(*face, px, t.text, win.w);
    ScreenRect own = TextClip(win, clip, px, static_cast<int>(lines.size()));
    if (Empty(own)) return;
    c_.list->PushClipRect(Min(own), Max(own), false);
    // Lines are placed against the full rect, not the clip, so text that is partly hidden does not
    // shift.
    PaintLines(c_.list, *face, px, lines, win, t.align, ToU32(t.color, shade));
    c_.list->PopClipRect();
  }

  // One line: a long entry runs out of the field instead of wrapping, shifted left while
  // edited so the caret shows. The field being edited also shows its selection and caret.
  void PaintField(const InputField& f, const ScreenRect& win, const ScreenRect& clip, Shade shade) {
    if (!c_.fonts || !c_.fonts->body) return;
    const bool editing = &f == c_.editing;
    const std::string shown = f.Shown();
    const bool empty = shown.empty();
    const std::string& s = empty ? f.placeholder : shown;
    const float px = f.fontSize * c_.box.scale;
    const FieldLine line = LineOf(f, win, c_);
    // A little wider than the text's room, so a caret at either end shows whole.
    ScreenRect room{line.inner.x - 2, line.inner.y, line.inner.w + 4, line.inner.h};
    ScreenRect own = Intersect(room, clip);
    if (Empty(own)) return;
    Color col = f.textColor;
    if (empty) col.a *= 0.45f;  // a placeholder reads as a hint, not as text
    c_.list->PushClipRect(Min(own), Max(own), false);
    const float top = win.y + (win.h - px) * 0.5f;
    // Drawn before the text so that the characters stay readable on top of it.
    if (editing && f.HasSelection()) {
      // The range counts in the real text; ShownOffset maps it to the drawn text, where a
      // password's dots can take a different number of bytes.
      const auto [lo, hi] = f.SelectionRange();
      c_.list->AddRectFilled({line.XAt(f.ShownOffset(lo)), top}, {line.XAt(f.ShownOffset(hi)), top + px},
                             IM_COL32(80, 140, 230, 110));
    }
    if (!s.empty()) {
      // Chosen for the string really drawn: line.face was picked for the shown text, which is
      // empty when the placeholder stands in.
      const ImFont* face = FaceFor(*c_.fonts, s, px);
      ScreenRect text = line.inner;
      text.x = line.left;
      // Widening by the scroll keeps the right edge still: inner.x 100, width 200 and left 70 give
      // a box from 70 to 300.
      text.w += line.inner.x - line.left;
      PaintLines(c_.list, *face, px, {std::string_view(s)}, text, Align::Left, ToU32(col, shade));
    }
    if (editing) {
      const float x = Snap(line.XAt(f.ShownOffset(f.Caret())));
      // The caret uses the plain text colour, so it does not fade with the placeholder.
      c_.list->AddRectFilled({x, top}, {x + std::max(1.0f, c_.box.scale * 2.5f), top + px}, ToU32(f.textColor, shade));
    }
    c_.list->PopClipRect();
  }

  // A translucent ring with the knob over it, so the arena shows through.
  void PaintJoystick(const Joystick& j, const ScreenRect& win, Shade shade) {
    if (Empty(win)) return;
    const ImVec2 centre{win.x + win.w * 0.5f, win.y + win.h * 0.5f};
    const float r = std::min(win.w, win.h) * 0.5f;
    c_.list->AddCircleFilled(centre, r, ToU32(Color{0.05f, 0.05f, 0.05f, 0.35f}, shade), 48);
    c_.list->AddCircle(centre, r, ToU32(Color{1, 1, 1, 0.45f}, shade), 48, std::max(1.5f, r * 0.03f));
    // The knob is a node of its own, placed by the layout. If it is missing or hidden, the ring
    // alone is drawn.
    const Rect* kr = j.knob ? j.knob->Get<Rect>() : nullptr;
    if (!kr || !IsShown(*j.knob)) return;
    ScreenRect kw = c_.box.ToWindowRect(kr->screen);
    const ImVec2 kc{kw.x + kw.w * 0.5f, kw.y + kw.h * 0.5f};
    const float kradius = std::min(kw.w, kw.h) * 0.5f;
    c_.list->AddCircleFilled(kc, kradius, ToU32(Color{0.95f, 0.92f, 0.85f, j.Dragging() ? 0.95f : 0.75f}, shade), 32);
    c_.list->AddCircle(kc, kradius, ToU32(Color{0.3f, 0.22f, 0.12f, 1}, shade), 32, 2.0f);
  }

  void PaintSlider(const Slider& s, const ScreenRect& win, Shade shade) {
    if (Empty(win)) return;
    const float range = s.maxValue - s.minValue;
    // An empty or reversed range puts the handle at the start and avoids dividing by zero. A value
    // of 30 in 20..60 gives 0.25.
    const float t = range > 0.0f ? std::clamp((s.Value() - s.minValue) / range, 0.0f, 1.0f) : 0.0f;
    const float trackH = std::max(4.0f, win.h * 0.22f);
    const float midY = win.y + win.h * 0.5f;
    const float radius = std::max(4.0f, std::min(win.h * 0.42f, win.w * 0.5f));
    // The track is inset by the handle's radius, so in a box at least 8 wide the disc stays inside
    // at both ends. With width 200 and radius 10, t = 0.25 puts the handle at 10 + 180 * 0.25 =
    // 55.
    const float x0 = win.x + radius, x1 = win.x + win.w - radius;
    const float hx = x0 + (x1 - x0) * t;
    c_.list->AddRectFilled({x0, midY - trackH * 0.5f}, {x1, midY + trackH * 0.5f},
                           ToU32(Color{0.08f, 0.07f, 0.06f, 1}, shade), trackH * 0.5f);
    c_.list->AddRectFilled({x0, midY - trackH * 0.5f}, {hx, midY + trackH * 0.5f},
                           ToU32(Color{0.95f, 0.75f, 0.2f, 1}, shade), trackH * 0.5f);
    c_.list->AddCircleFilled({hx, midY}, radius, ToU32(Color{0.95f, 0.92f, 0.85f, 1}, shade));
    c_.list->AddCircle({hx, midY}, radius, ToU32(Color{0.3f, 0.22f, 0.12f, 1}, shade), 0, 2.0f);
  }

  // Borrowed, so the context must outlive the painter.
  const PaintContext& c_;
};

}  // namespace

// The text must outlive the result. An empty text still gives one empty line.
std::vector<std::string_view> WrapLines(const ImFont& face, float pixelSize, std::string_view text, float width) {
  std::vector<std::string_view> lines;
  const float scale = pixelSize / face.FontSize;
  std::size_t start = 0;
  // The equal case lets a trailing newline count: "a\n" gives "a" and then an empty line.
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    const char* b = para.data();
    const char* e = b + para.size();
    if (b == e) lines.emplace_back(b, 0);
    while (b < e) {
      // A width of zero or less turns wrapping off, leaving newlines as the breaks.
      if (width <= 0.0f || face.CalcTextSizeA(pixelSize, FLT_MAX, 0.0f, b, e).x <= width) {
        lines.emplace_back(b, static_cast<std::size_t>(e - b));
        break;
      }
      const char* cut = face.CalcWordWrapPositionA(scale, b, e, width);
      if (cut <= b) cut = NextChar(b, e);  // a single character wider than the box still shows
      // Spaces are dropped on both sides of a cut, so a wrapped line neither starts with one nor
      // counts them when centred.
      std::string_view line(b, static_cast<std::size_t>(cut - b));
      while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
      lines.push_back(line);
      b = cut;
      while (b < e && *b == ' ') ++b;
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::string FitOneLine(const ImFont& face, float pixelSize, std::string_view text, float width) {
  auto widthOf = [&](const char* b, const char* e) { return face.CalcTextSizeA(pixelSize, FLT_MAX, 0.0f, b, e).x; };
  const char* b = text.data();
  const char* e = b + text.size();
  // As in WrapLines, a width that is not positive means no limit.
  if (b == e || width <= 0.0f || widthOf(b, e) <= width) return std::string(text);
  static constexpr std::string_view kEllipsis = "…";
  const float room = width - widthOf(kEllipsis.data(), kEllipsis.data() + kEllipsis.size());
  // Taken without measuring, so in a very narrow box the result can be wider than asked.
  const char* cut = NextChar(b, e);  // at least one character shows
  while (cut < e) {
    const char* next = NextChar(cut, e);
    // The prefix is measured from its start against the room left beside the ellipsis: width 100
    // and an ellipsis of 12 leave 88.
    if (widthOf(b, next) > room) break;
    cut = next;
  }
  return std::string(b, cut) + std::string(kEllipsis);
}

namespace {

// Searches the whole subtree and does not ask whether a node is shown, so a hidden text counts
// too.
bool HoldsText(const Node& n) {
  if (n.Get<Text>()) return true;
  for (auto& ch : n.children())
    if (HoldsText(*ch)) return true;
  return false;
}

}  // namespace

void PaintWidgets(const World& world, const PaintContext& ctx) {
  if (!ctx.list) return;
  Painter p(ctx);
  // The arena's widgets (health bars, numbers) first, under the screen's own.
  std::vector<const WorldAnchor*> anchored;
  // These visits start with a fresh shade, so a disabled ancestor does not darken an anchored
  // widget.
  WorldAnchor::OnScreen(world, anchored);
  for (const WorldAnchor* a : anchored)
    if (ctx.anchoredTexts || !HoldsText(a->node())) p.Visit(a->node(), {}, true);
  for (auto& root : world.Roots()) p.Visit(*root, {});
}

namespace {

// Passes over hidden subtrees as Visit does, but tests no clip, so text scrolled out of view is
// collected as well.
void CollectNode(const Node& n, const GameFonts& fonts, const Sprites* sprites, std::set<ImWchar>& out) {
  if (!n.HasWidgets() || !IsShown(n)) return;
  if (n.Get<Rect>()) {
    if (auto* t = n.Get<Text>()) MissingGlyphs(fonts, t->text, out);
    if (auto* f = n.Get<InputField>()) {
      // The value and the placeholder are both taken, whichever is on show, so emptying the field
      // brings up no characters that were not asked for.
      MissingGlyphs(fonts, f->TextValue(), out);
      MissingGlyphs(fonts, f->placeholder, out);
    }
    if (auto* img = n.Get<Image>(); img && sprites && !img->sprite.empty())
      if (const SpriteDesc* d = sprites->Find(img->sprite)) MissingGlyphs(fonts, d->glyph, out);
  }
  for (auto& ch : n.children()) CollectNode(*ch, fonts, sprites, out);
}

}  // namespace

void CollectMissingGlyphs(const World& world, const GameFonts& fonts, const Sprites* sprites, std::set<ImWchar>& out) {
  for (auto& root : world.Roots()) CollectNode(*root, fonts, sprites, out);
}
