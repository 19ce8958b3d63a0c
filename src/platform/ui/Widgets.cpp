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

std::string InputField::Filtered(const std::string& s) const {
  std::string t = s;
  if (integerOnly) {
    std::string digits;
    for (char c : t)
      if ((c >= '0' && c <= '9') || (c == '-' && digits.empty())) digits += c;
    t = digits;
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
