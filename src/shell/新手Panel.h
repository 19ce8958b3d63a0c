// The tutorial: shown over the main screen until the player confirms it once.
#pragma once

#include "platform/core/Component.h"

class Button;

class 新手Panel : public Component {
  LEGIONS_COMPONENT(新手Panel)
 public:
  Button* btSure = nullptr;

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnButtonSure();
  void Reflect(Fields& f) override { f("btSure", btSure); }
};
