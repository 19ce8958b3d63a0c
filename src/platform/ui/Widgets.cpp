#include "platform/ui/Widgets.h"

#include <algorithm>

#include "platform/core/Node.h"

void ToggleGroup::NotifyOn(Toggle& on) {
  for (Toggle* t : toggles)
    if (t != &on && t->IsOn()) t->SetIsOn(false);
}

void Toggle::SetGroup(ToggleGroup* g) {
  if (group) std::erase(group->toggles, this);
  group = g;
  if (group) group->toggles.push_back(this);
}

void Toggle::SetIsOn(bool on, bool notify) {
  if (on == isOn_) return;
  isOn_ = on;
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
  float t = std::clamp((p.x - r->screen.x) / r->screen.w, 0.0f, 1.0f);
  SetValue(minValue + t * (maxValue - minValue));
}

void ScrollView::ScrollBy(float dy) {
  const Rect* r = node().Get<Rect>();
  float view = r ? r->screen.h : 0.0f;
  offset = std::clamp(offset + dy, 0.0f, std::max(0.0f, contentHeight - view));
}

int Utf8Length(const std::string& s) {
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

namespace {

bool IsUnicodeSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point of the well-formed sequence s[begin, end), or 0 when it is not one.
char32_t DecodeOne(std::string_view s, std::size_t begin, std::size_t end) {
  const auto lead = static_cast<unsigned char>(s[begin]);
  const std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || end - begin != len) return 0;
  char32_t c = len == 1 ? lead : lead & (0x7F >> len);
  for (std::size_t i = begin + 1; i < end; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  return c;
}

std::size_t NextStart(std::string_view s, std::size_t i) {
  do ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80);
  return i;
}

}  // namespace

std::string Utf8TrimSpaces(std::string_view s) {
  std::size_t first = 0;
  while (first < s.size()) {
    const std::size_t next = NextStart(s, first);
    if (!IsUnicodeSpace(DecodeOne(s, first, next))) break;
    first = next;
  }
  std::size_t last = s.size();
  while (last > first) {
    std::size_t start = last - 1;
    while (start > first && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    if (!IsUnicodeSpace(DecodeOne(s, start, last))) break;
    last = start;
  }
  return std::string(s.substr(first, last - first));
}

std::string Utf8Truncate(const std::string& s, int maxCodePoints) {
  int n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == maxCodePoints) return s.substr(0, i);
      ++n;
    }
  }
  return s;
}

namespace {
// The length of the well-formed UTF-8 sequence at s[i], or 0 for a stray, truncated,
// overlong or surrogate one.
std::size_t Utf8SequenceAt(const std::string& s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  std::size_t n;
  char32_t cp;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
  else return 0;
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return n;
}

// A one-line field holds printable text only: a pasted newline or tab, a NUL, any other
// control character and bytes that are not UTF-8 are dropped as typing them would be.
std::string PrintableUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = Utf8SequenceAt(s, i);
    if (n == 0) {
      ++i;
      continue;
    }
    const auto c0 = static_cast<unsigned char>(s[i]);
    const bool control = (n == 1 && (c0 < 0x20 || c0 == 0x7F)) ||
                         (n == 2 && c0 == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0);
    if (!control) out.append(s, i, n);
    i += n;
  }
  return out;
}

// The code point at s[i], moving i past it; a broken sequence reads as U+FFFD.
char32_t Utf8Next(const std::string& s, std::size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i++]);
  const int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (more < 0) return 0xFFFD;
  char32_t cp = more == 0 ? c : (c & (0x3F >> more));
  for (int k = 0; k < more; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

}  // namespace

std::string InputField::Filtered(const std::string& s) const {
  std::string t = PrintableUtf8(s);
  if (integerOnly) {
    std::string digits;
    for (char c : t)
      if ((c >= '0' && c <= '9') || (c == '-' && digits.empty())) digits += c;
    t = digits;
  }
  if (acceptsCharacter) {
    std::string kept;
    std::size_t i = 0;
    while (i < t.size()) {
      std::size_t start = i;
      char32_t cp = Utf8Next(t, i);
      if (acceptsCharacter(cp))
        kept.append(t, start, i - start);
      else
        ++refused_;
    }
    t = std::move(kept);
  }
  if (characterLimit > 0) t = Utf8Truncate(t, characterLimit);
  return t;
}

void InputField::SetTextAsTyped(const std::string& s) {
  std::string t = Filtered(s);
  if (t == text_) return;
  text_ = t;
  auto copy = changed_;
  for (auto& fn : copy) fn(text_);
}

void InputField::EndEdit() {
  focused = false;
  auto copy = endEdit_;
  for (auto& fn : copy) fn(text_);
}
