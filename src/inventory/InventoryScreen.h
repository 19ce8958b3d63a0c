// The bag's filter: one button per item type and five grade buttons (D to S). The grid
// shows the items that match every choice made; with no choice it shows nothing.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "state/Records.h"

class Button;
class InventoryManager;
class InventorySlot;
class Node;

class InventoryScreen : public Component {
  LEGIONS_COMPONENT(InventoryScreen)
 public:
  static constexpr const char* kSkillButton = "技能";  // matches the skill books ("主动技能")

  Node* panelLevel = nullptr;             // the row of grade buttons
  std::vector<Button*> listScreenType;    // each named after the type it selects
  std::vector<Button*> listScreenLevel;   // positions 0..4 = grades D..S
  int currentIndexType = -1;
  int currentIndexLevel = -1;
  OptStr currentType;
  int currentLevel = -1;
  // The bag page's manager that built this (its grid).
  InventoryManager* manager = nullptr;

  void OnCreate() override;
  // Back on screen (the bag tab again) the choices apply to what changed meanwhile.
  void OnShow() override;
  void OnButtonScreenType(int tempIndex);
  void OnButtonScreenLevel(int tempIndex);
  void Screen逻辑();
  // Shows or hides one slot's item by the current choices.
  void ShowFiltered(InventorySlot& slot) const;
  void Reflect(Fields& f) override;
};

// Whether a bag record passes the filter's choices (a type, a grade, both, or neither).
bool PassesFilter(const DataGoods& g, const OptStr& type, int level);
