// The battle manager: populates the arena when the battle scene starts (the deployed
// generals at their formation places, their legions behind them, the enemies of the floor)
// and keeps the three lists of living units the rest of the battle works on.
//
// Templates are named builders of the world (World::RegisterTemplate); the fields below
// name them. The records come from the world's battle (BattleOf): the window's battle sets
// Instance, a battle of its own on another thread does not. The lists are shared, not copied: each unit's control state points at the
// other side's list, so a death removed from it is seen by every unit and by the result panel.
#pragma once

#include <string>
#include <vector>

#include "battle/ChaCtl.h"
#include "battle/OpponentIndex.h"
#include "platform/core/Component.h"
#include "state/Records.h"

class BattleContext;
class MoTaPanel;

// The template of a skill's effect, one per skill of the content.
inline std::string SkillEffectTemplate(const std::string& skill) { return "itemSkill" + skill; }

class FightManager : public Component {
  LEGIONS_COMPONENT(FightManager)
 public:
  static FightManager* Instance;

  std::string itemDamage = "itemDamage";
  std::string itemSkill旋风斩 = "itemSkill旋风斩";
  std::string itemSkill横扫千军 = "itemSkill横扫千军";
  std::string itemSkill命疗术 = "itemSkill命疗术";
  std::string itemArrow = "itemArrow";
  MoTaPanel* moTaPanel = nullptr;
  std::vector<std::string> listItem武将;  // one template per general, named after it
  Node* tf我军武将 = nullptr;
  std::vector<std::string> listItem军团;  // one template per legion, named after it
  std::string itemChest近战 = "itemChest近战";
  std::string itemChest远程 = "itemChest远程";
  Node* tfEnemy = nullptr;
  // Where soldiers are spawned: a holder at the origin, so that like every other unit they
  // come before the battle interface in drawing order (null: the top level).
  Node* tf我军军团 = nullptr;

  UnitList list我军武将;  // generals in spawn order; keeps the dead
  UnitList list我军;      // generals first, then soldiers; the dead leave it
  UnitList list敌军;      // enemies in spawn order; the dead leave it
  OpponentIndex index我军, index敌军;  // the nearest-unit search over each list

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroy() override;

  void Create我军武将();
  void Create我军军团总逻辑();
  const std::string* Get我军军团(const std::string& tempName) const;
  void Create我军军团(DataCha& dataCha, int count军团, const std::string& go军团);
  Ref<DataCha> Get我军军团Attribute(const std::string& tempName) const;
  void Create敌军For魔塔();
  // Whether the set-up has run (at the manager's first frame).
  bool SetUp() const { return setUp_; }
  BattleContext& Battle() const { return *battle_; }

  void Reflect(Fields& f) override;

 private:
  // The unit's combat record goes in before its first frame.
  // The statistics row goes in with it.
  static ChaCtl* Arm(Node& unit, Ref<DataCha> record, int statsRow);
  BattleContext* battle_ = nullptr;
  bool setUp_ = false;
};
