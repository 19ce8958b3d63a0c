// The tip line: a one-line message that hides itself one second after it appears. A new
// tip while one is showing replaces the text but not the second.
#pragma once

#include "platform/core/Component.h"

class Text;

class TipsTextCtl : public Component {
  LEGIONS_COMPONENT(TipsTextCtl)
 public:
  Text* textContent = nullptr;
  float time = 0.0f;  // seconds since the tip line appeared

  void RefreshUI(const std::string& value);
  void OnShow() override;
  void OnFrame(float dt) override;
  void Reflect(Fields& f) override { f("textContent", textContent)("time", time); }
};
