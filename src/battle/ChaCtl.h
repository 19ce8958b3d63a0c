// A battle unit's control state: its side, the opposing side's list, its current target,
// its movement lock and death flag, and where its health bar and floating numbers are.
//
// Every unit of either side carries one, with ChaAttack (combat), MoveAuto (AI movement),
// UnitAgent (walking and standing), a BoxCollider and an Animator; generals also carry
// MoveHand and ChaChangeEquip. Units are named after their template: a general's unit has
// the general's name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "battle/UnitRef.h"
#include "platform/core/Component.h"

class ChaHealthBar;
class ChaAttack;
class MoveAuto;
class MoveHand;
class UnitAgent;
class Animator;
class BoxCollider;
class OpponentIndex;

using UnitList = std::vector<UnitRef>;

inline constexpr int kAllyLayer = 8;
inline constexpr int kEnemyLayer = 9;
inline constexpr int kArrowLayer = 10;

class ChaCtl : public Component {
  LEGIONS_COMPONENT(ChaCtl)
 public:
  ChaHealthBar* chaHealthBar = nullptr;
  Node* damageTf = nullptr;
  std::string type;              // "我军" or "敌军"
  std::uint32_t layerMask = 0;   // the opposing side's layer
  UnitRef goTarget;
  bool isCanMove = true;
  bool isDeath = false;
  UnitList* listGo军队 = nullptr;  // the manager's list of the other side; never null once created
  OpponentIndex* opponents = nullptr;  // the manager's search over that list; null for neither side

  // The same unit's other parts, found when it is created.
  ChaAttack* chaAttack = nullptr;
  MoveAuto* moveAuto = nullptr;
  MoveHand* moveHand = nullptr;
  UnitAgent* agent = nullptr;
  Animator* animator = nullptr;
  BoxCollider* collider = nullptr;

  void OnCreate() override;
  void OnFirstFrame() override;

  glm::vec3 Position() const;
  // The nearest unit of the list (ties: the earlier one), or none.
  static UnitRef GetTarget(const glm::vec3& tfSelf, const UnitList& list);
  // The nearest unit of listGo军队 (as GetTarget, through the side's grid when there is one).
  UnitRef NearestOpponent();
  // Whether the unit is there and alive.
  static bool Living(const UnitRef& u);

  void Reflect(Fields& f) override;

 private:
  UnitList noOpponents_;  // for a side that is neither of the two
};
