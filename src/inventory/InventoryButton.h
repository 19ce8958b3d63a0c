// The bag's two tab buttons: the whole bag, and the filter.
#pragma once

#include "platform/core/Component.h"

class Button;
class InventoryManager;

class InventoryButton : public Component {
  LEGIONS_COMPONENT(InventoryButton)
 public:
  Button* btAll = nullptr;
  Button* btScreen = nullptr;
  // The bag page's manager that built this (its grid and filter).
  InventoryManager* manager = nullptr;

  void OnCreate() override;
  void OnButtonAll();
  void OnButtonScreen();
  void Reflect(Fields& f) override;
};
