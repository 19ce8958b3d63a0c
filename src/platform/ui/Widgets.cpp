/*
 * Carries out the state changes and edits behind toggles, sliders, scroll views and text fields.
 * Toggle and slider setters stop when nothing changes, else store the new state and call the
 * listeners from a copy of the list, so a listener may add another without upsetting the loop. A
 * field keeps text_ with two byte offsets, caret_ and anchor_; typing and erasing replace the
 * range between them and report through Changed(). Typed text passes the field's filters, while
 * text given to SetText() does not.
 */
#include "platform/ui/Widgets.h"

#include <algorithm>

#include "platform/core/Node.h"
#include "platform/core/Utf8.h"

void ToggleGroup::NotifyOn(Toggle& on) {
  for (Toggle* t : toggles)
    if (t != &on && t->IsOn()) t->SetIsOn(false);
}

void Toggle::SetGroup(ToggleGroup* g) {
  // Leaving first keeps the toggle from being listed twice, also when g is the group it is already
  // in.
  if (group) std::erase(group->toggles, this);
  group = g;
  if (group) group->toggles.push_back(this);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  if (checkmark) checkmark->SetActive(on);
}

void Toggle::SetIsOn(bool on, bool notify) {
  if (on == isOn_) return;
  SetIsOnWithoutNotify(on);
  // This toggle already reads as on when the others go off, so their listeners see the new choice.
  if (on && group) group->NotifyOn(*this);
  if (notify) {
    auto copy = listeners_;
    for (auto& fn : copy) fn(isOn_);
  }
}

void Toggle::Press() {
  if (isOn_ && group && !group->allowSwitchOff) return;
  SetIsOn(!isOn_);
}

void Slider::SetValue(float v, bool notify) {
  v = std::clamp(v, minValue, maxValue);
  // Compared after clamping: 1.4 on a slider already at its maximum of 1 tells no one.
  if (v == value_) return;
  value_ = v;
  if (notify) {
    auto copy = listeners_;
    for (auto& fn : copy) fn(value_);
  }
}

void Slider::OnPointerDrag(glm::vec2 p) {
  const Rect* r = node().Get<Rect>();
  if (!r || r->screen.w <= 0) return;
  // On a rect from x 200 and 400 wide, a pointer at 300 gives t = 0.25, which a range of 0..10
  // turns into 2.5.
  float t = std::clamp((p.x - r->screen.x) / r->screen.w, 0.0f, 1.0f);
  SetValue(minValue + t * (maxValue - minValue));
}

void ScrollView::ScrollBy(float dy) {
  const Rect* r = node().Get<Rect>();
  float view = r ? r->screen.h : 0.0f;
  offset = std::clamp(offset + dy, 0.0f, std::max(0.0f, contentHeight - view));
}

int Utf8Length(const std::string& s) { return static_cast<int>(utf8::Length(s)); }

namespace {

bool IsUnicodeSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string Utf8TrimSpaces(std::string_view s) {
  std::size_t first = 0;
  while (first < s.size()) {
    const utf8::Char c = utf8::At(s, first);
    if (!c.length || !IsUnicodeSpace(c.codePoint)) break;
    first += c.length;
  }
  std::size_t last = s.size();
  while (last > first) {
    const std::size_t start = std::max(first, utf8::PreviousStart(s, last));
    const utf8::Char c = utf8::At(s, start);
    // The character must end exactly at last, so stray bytes there stop the trim.
    if (c.length != last - start || !IsUnicodeSpace(c.codePoint)) break;
    last = start;
  }
  return std::string(s.substr(first, last - first));
}

std::string Utf8Truncate(const std::string& s, int maxCodePoints) {
  return std::string(utf8::Prefix(s, static_cast<std::size_t>(std::max(0, maxCodePoints))));
}

namespace {
// A one-line field holds printable text only: a pasted newline or tab, a NUL, any other
// control character and bytes that are not UTF-8 are dropped as typing them would be.
std::string PrintableUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = utf8::At(s, i).length;
    if (n == 0) {
      ++i;
      continue;
    }
    const auto c0 = static_cast<unsigned char>(s[i]);
    // Besides the ASCII controls this finds U+0080 to U+009F, written C2 80 to C2 9F; C2 A0, the
    // no-break space, stays.
    const bool control = (n == 1 && (c0 < 0x20 || c0 == 0x7F)) ||
                         (n == 2 && c0 == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0);
    if (!control) out.append(s, i, n);
    i += n;
  }
  return out;
}

}  // namespace

std::string InputField::FilteredCharacters(const std::string& s) const {
  std::string t = PrintableUtf8(s);
  if (integerOnly) {
    // A minus is taken only while nothing has been kept yet, so "-1-2" becomes "-12".
    std::string digits;
    for (char c : t)
      if ((c >= '0' && c <= '9') || (c == '-' && digits.empty())) digits += c;
    t = digits;
  }
  // Runs after the other filters, so refused_ does not count characters they had already dropped.
  if (acceptsCharacter) {
    std::string kept;
    std::size_t i = 0;
    while (i < t.size()) {
      std::size_t start = i;
      char32_t cp = utf8::Next(t, i);
      if (acceptsCharacter(cp))
        kept.append(t, start, i - start);
      else
        ++refused_;
    }
    t = std::move(kept);
  }
  return t;
}

std::string InputField::Filtered(const std::string& s) const {
  std::string t = FilteredCharacters(s);
  // Cut last, so dropped characters use up no room: an integer field with limit 3 turns "a1b2c3"
  // into "123".
  if (characterLimit > 0) t = Utf8Truncate(t, characterLimit);
  return t;
}

void InputField::SetText(std::string s) {
  text_ = std::move(s);
  caret_ = anchor_ = text_.size();
}

void InputField::SetTextAsTyped(const std::string& s) {
  std::string t = Filtered(s);
  caret_ = anchor_ = t.size();
  if (t == text_) return;
  text_ = t;
  Changed();
}

void InputField::Changed() {
  auto copy = changed_;
  for (auto& fn : copy) fn(text_);
}

void InputField::EndEdit() {
  focused = false;
  auto copy = endEdit_;
  for (auto& fn : copy) fn(text_);
}

std::string InputField::SelectedText() const {
  const auto [lo, hi] = SelectionRange();
  return text_.substr(lo, hi - lo);
}

void InputField::Insert(const std::string& typed) {
  const auto [lo, hi] = SelectionRange();
  const std::string before = text_.substr(0, lo), after = text_.substr(hi);
  // The rules are judged on the text up to the caret (a minus sign only first), and the
  // length limit drops what does not fit of the typed text, never what follows the caret.
  std::string head = FilteredCharacters(before + typed);
  // Typing "-3" after "12" in an integer field gives the head "123" and adds "3". If the rules
  // alter the earlier text itself, which SetText() can cause, the typed part is filtered alone.
  std::string added = head.compare(0, before.size(), before) == 0 ? head.substr(before.size()) : FilteredCharacters(typed);
  // The selection is being replaced and does not count: limit 10 with 4 characters before and 3
  // after leaves room for 3.
  if (characterLimit > 0)
    added = Utf8Truncate(added, std::max(0, characterLimit - Utf8Length(before) - Utf8Length(after)));
  // Empty input goes on and just removes the selection.
  if (added.empty() && !typed.empty()) return;
  text_ = before + added + after;
  caret_ = anchor_ = lo + added.size();
  Changed();
}

// By word it skips spaces first, then the word: in "ab cd " offset 6 goes to 3. Just the plain
// space parts words.
std::size_t InputField::PreviousStart(std::size_t i, bool word) const {
  auto back = [&](std::size_t k) {
    do --k;
    while (k > 0 && (static_cast<unsigned char>(text_[k]) & 0xC0) == 0x80);
    return k;
  };
  if (i == 0) return 0;
  if (!word) return back(i);
  while (i > 0 && text_[back(i)] == ' ') i = back(i);
  while (i > 0 && text_[back(i)] != ' ') i = back(i);
  return i;
}

// By word it skips the rest of the word, then the spaces: in "ab cd" offset 0 goes to 3, where the
// next word starts.
std::size_t InputField::NextStart(std::size_t i, bool word) const {
  auto forward = [&](std::size_t k) {
    do ++k;
    while (k < text_.size() && (static_cast<unsigned char>(text_[k]) & 0xC0) == 0x80);
    return k;
  };
  if (i >= text_.size()) return text_.size();
  if (!word) return forward(i);
  while (i < text_.size() && text_[i] != ' ') i = forward(i);
  while (i < text_.size() && text_[i] == ' ') i = forward(i);
  return i;
}

void InputField::Erase(bool forward, bool word) {
  if (!HasSelection()) {
    // Without a selection the anchor is moved to make one, so both cases share the erase below.
    anchor_ = forward ? NextStart(caret_, word) : PreviousStart(caret_, word);
    if (anchor_ == caret_) return;
  }
  const auto [lo, hi] = SelectionRange();
  text_.erase(lo, hi - lo);
  caret_ = anchor_ = lo;
  Changed();
}

void InputField::MoveCaret(int direction, bool word, bool select) {
  // Without shift, an arrow first collapses a selection to the side it points to.
  if (HasSelection() && !select && !word) {
    const auto [lo, hi] = SelectionRange();
    caret_ = anchor_ = direction < 0 ? lo : hi;
    return;
  }
  MoveCaretTo(direction < 0 ? PreviousStart(caret_, word) : NextStart(caret_, word), select);
}

void InputField::MoveCaretTo(std::size_t offset, bool select) {
  caret_ = std::min(offset, text_.size());
  if (!select) anchor_ = caret_;
}

void InputField::SelectAll() {
  anchor_ = 0;
  caret_ = text_.size();
}

std::string InputField::Shown() const {
  return password ? std::string(static_cast<std::size_t>(Utf8Length(text_)), '*') : text_;
}

std::size_t InputField::ShownOffset(std::size_t textOffset) const {
  textOffset = std::min(textOffset, text_.size());
  // A password shows one star per code point, so after two three-byte characters the text offset 6
  // becomes 2.
  return password ? static_cast<std::size_t>(Utf8Length(text_.substr(0, textOffset))) : textOffset;
}
