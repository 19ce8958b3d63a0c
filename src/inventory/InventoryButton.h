// The bag's two tab buttons: the whole bag, and the filter.
#pragma once

#include "platform/core/Component.h"

class Button;

class InventoryButton : public Component {
  LEGIONS_COMPONENT(InventoryButton)
 public:
  Button* btAll = nullptr;
  Button* btScreen = nullptr;

  void OnCreate() override;
  void OnButtonAll();
  void OnButtonScreen();
  void Reflect(Fields& f) override;
};
