/*
 * Fills the arena for one battle and keeps the lists of both sides. At creation it finds its
 * battle and registers itself there; at the first frame it spawns the generals and, for a tower
 * battle, the soldiers and enemies too. Each unit is spawned, placed, given its combat record and
 * statistics row, and then added to its side's list. The lists must stay where they are, because
 * units and the camera hold pointers to them.
 */
#include "battle/FightManager.h"

#include <glm/gtc/quaternion.hpp>

#include "battle/BattleContext.h"
#include "battle/CameraManager.h"
#include "battle/MoTaPanel.h"
#include "battle/ChaAttack.h"
#include "battle/ChaChangeEquip.h"
#include "battle/SetupRules.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/core/World.h"
#include "state/Content.h"

FightManager* FightManager::Instance = nullptr;

void FightManager::OnCreate() {
  battle_ = BattleOf(world());
  if (!battle_) {
    // A battle screen always brings its battle; a manager without one holds a battle of
    // nobody, so that it is never silently the window's.
    Log::Error("FightManager without its battle");
    auto own = std::make_unique<BattleContext>(BattleRecords{}, 0);
    battle_ = &world().InstallSceneService(std::move(own));
  }
  // Must be set before any unit is spawned: ChaCtl reads it at creation to find its opponents, and
  // would otherwise keep an empty list.
  battle_->fight = this;
  if (battle_->Window()) Instance = this;
}

void FightManager::OnDestroy() {
  // Cleared only while it still names this manager, so one that has taken over since keeps its
  // place. The battle's pointer below follows the same rule.
  if (Instance == this) Instance = nullptr;
  if (battle_ && battle_->fight == this) battle_->fight = nullptr;
}

void FightManager::OnFirstFrame() {
  battle_->TakeHandOver();
  Create我军武将();
  if (battle_->records.type征途魔塔 == "魔塔") {
    Create我军军团总逻辑();
    Create敌军For魔塔();
  }
  // Until this is set, an empty list can mean that nothing has been spawned yet rather than that a
  // side has fallen.
  setUp_ = true;
}

ChaCtl* FightManager::Arm(Node& unit, Ref<DataCha> record, int statsRow) {
  if (auto* attack = unit.Get<ChaAttack>()) {
    attack->dataCha = std::move(record);
    attack->statsRow = statsRow;
  }
  // May be null for a template without ChaCtl; callers then leave the unit out of the lists,
  // though it stays in the world.
  return unit.Get<ChaCtl>();
}

void FightManager::Create我军武将() {
  const auto& team = *battle_->records.listTeam;
  for (int i = 0; i < static_cast<int>(team.size()); ++i) {
    const Ref<DataCha>& g = team[i];
    if (!g || !g->is布阵 || !g->name) continue;
    const std::string* tmpl = nullptr;
    for (const std::string& t : listItem武将)
      if (t == *g->name) {
        tmpl = &t;
        break;
      }
    if (!tmpl) continue;
    Node& unit = world().Spawn(*tmpl, tf我军武将);
    unit.position = {static_cast<float>(g->x), 0.0f, static_cast<float>(g->z)};
    // The general fights with the team's own record, while soldiers and enemies get newly made
    // ones.
    ChaCtl* ctl = Arm(unit, g, battle_->stats.RowFor(*g->name, "武将"));
    // Takes the place in the team, not the spawn order: if team[0] stays home, the first general
    // spawned from team[1] passes 1.
    if (auto* looks = unit.Get<ChaChangeEquip>()) looks->SetData(i);
    if (!ctl) continue;
    list我军武将.push_back(RefOf(*ctl));
    list我军.push_back(RefOf(*ctl));
  }
  if (auto* camera = world().FindComponent<CameraManager>()) camera->SetData(&list我军武将);
}

void FightManager::Create我军军团总逻辑() {
  const auto& team = *battle_->records.listTeam;
  const Content* content = battle_->records.content;
  if (!content) return;  // no content, no legion kinds
  for (const Ref<DataCha>& g : team) {
    if (!g || !g->is布阵 || !g->is军团) continue;
    const std::string* tmpl = Get我军军团(g->name军团.value_or(""));
    if (!tmpl) {
      Log::Warn("军团 {} 没有模板, 不出战", g->name军团.value_or(""));
      continue;
    }
    Create我军军团(*g, SoldierCount(content->soldiers, g->level), *tmpl);
  }
}

const std::string* FightManager::Get我军军团(const std::string& tempName) const {
  for (const std::string& t : listItem军团)
    if (t == tempName) return &t;
  return nullptr;
}

Ref<DataCha> FightManager::Get我军军团Attribute(const std::string& tempName) const {
  for (const Ref<DataCha>& l : *battle_->records.list军团)
    if (l && l->name == tempName) return l;
  return nullptr;
}

void FightManager::Create我军军团(DataCha& g, int count, const std::string& go军团) {
  // Every soldier is named after its template; without the legion's record there is
  // nothing to fight with, so the legion stays home.
  const Ref<DataCha> legion = Get我军军团Attribute(go军团);
  if (!legion) {
    Log::Warn("军团 {} 没有记录, 不出战", go军团);
    return;
  }
  // One row is fetched for the whole legion, so its soldiers share their statistics.
  const int row = battle_->stats.RowFor(go军团, "军团");
  for (int k = 0; k < count; ++k) {
    Node& soldier = world().Spawn(go军团, tf我军军团);
    soldier.position = SoldierPosition(g.x, g.z, k);
    ChaCtl* ctl = Arm(soldier, std::make_shared<DataCha>(legion->attackSpeed, legion->attackDistance, legion->listAttribute), row);
    if (ctl) list我军.push_back(RefOf(*ctl));
  }
}

void FightManager::Create敌军For魔塔() {
  const BattleRecords& r = battle_->records;
  if (!r.content) return;
  const EnemyRules& rules = r.content->enemies;
  const ListRef<DataAttribute> attributes = EnemyAttributes(rules, r.层数);
  // Strength above follows the floor being fought, but the head count follows the player's highest
  // floor and the full team size, including members who are not deployed.
  const int n = EnemyCount(rules, r.player->moTa最高层, static_cast<int>(r.listTeam->size()));
  const int row = n > 0 ? battle_->stats.RowFor("敌军", "敌军") : -1;
  // Half a turn about the vertical axis, so enemies face the opposite way to an unrotated unit.
  const glm::quat facing = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
  for (int i = 0; i < n; ++i) {
    const bool ranged = IsRangedEnemy(rules, i);
    Node& enemy = world().Spawn(ranged ? itemChest远程 : itemChest近战, tfEnemy);
    enemy.position = EnemyPosition(i, n);
    enemy.rotation = facing;
    ChaCtl* ctl = Arm(enemy, std::make_shared<DataCha>(rules.attackSpeed, ranged ? rules.rangedReach : rules.meleeReach, attributes), row);
    if (ctl) list敌军.push_back(RefOf(*ctl));
  }
}

void FightManager::Reflect(Fields& f) {
  f("itemDamage", itemDamage)("itemArrow", itemArrow)("moTaPanel", moTaPanel)("listItem武将", listItem武将)(
      "tf我军武将", tf我军武将)("listItem军团", listItem军团)("tfEnemy", tfEnemy)("list我军武将", list我军武将)(
      "list我军", list我军)("list敌军", list敌军);
}
