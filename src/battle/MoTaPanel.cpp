#include "battle/MoTaPanel.h"

#include <string>

#include "battle/BattleContext.h"
#include "battle/FightManager.h"
#include "battle/ReplayStore.h"
#include "battle/魔塔Ctl.h"
#include "platform/core/Node.h"
#include "platform/core/SimulationClock.h"
#include "platform/core/World.h"
#include "state/Game.h"
#include "state/GameManager.h"

namespace {
void SetText(Text* t, const std::string& s) {
  if (t) t->text = s;
}
}  // namespace

void MoTaPanel::OnCreate() {
  if (bt继续本层) bt继续本层->AddListener([this] { OnButton继续本层(); });
  if (bt下一层) bt下一层->AddListener([this] { OnButton下一层(); });
  if (btBack) btBack->AddListener([this] { OnButtonBack(); });
  if (bt撤退) bt撤退->AddListener([this] { OnButtonBack(); });
  countdown继续本层 = 10.0f;
  countdown结束显示页面 = 5.0f;
}

void MoTaPanel::OnFirstFrame() {
  const BattleContext* battle = BattleOf(world());
  SetText(text层数, "第 " + std::to_string(battle ? battle->records.层数 : 0) + " 层");
  RefreshUI(0, 0, 0);
}

void MoTaPanel::RefreshUI(int tempExp, int tempMoney, int tempChest) {
  exp = SaturatingAdd(exp, tempExp);
  money = SaturatingAdd(money, tempMoney);
  chest = SaturatingAdd(chest, tempChest);
  SetText(textExp, "获得经验: " + std::to_string(exp));
  SetText(textMoney, "获得银两: " + std::to_string(money));
  SetText(textChest, "获得宝箱: " + std::to_string(chest) + "个");
}

// Chests won find their way into the bag at the save point, which has run many times by
// now; any still waiting are waiting for room, and saying "all paid" would send the player
// to a bag without them.
void MoTaPanel::ShowLootHint() { SetText(textHint, game::LootWaiting() ? kHintBagFull : kHintPaid); }

const FightManager* MoTaPanel::Fight() const {
  const BattleContext* battle = BattleOf(world());
  return battle ? battle->fight : nullptr;
}

bool MoTaPanel::Over() const {
  const FightManager* fm = Fight();
  return !fm || fm->list我军.empty() || fm->list敌军.empty();
}

void MoTaPanel::OnFrame(float dt) {
  // A battle of its own (sweep, forecast) ends at the decision: nothing to show or restart.
  const BattleContext* battle = BattleOf(world());
  if (!battle || !battle->Window()) return;
  if (battle->Replay()) return ReplayFrame(*battle, dt);
  if (!Over()) return;
  countdown结束显示页面 -= dt;
  if (countdown结束显示页面 > 0.0f) return;
  // A page opened from the end panel is read before anything restarts under it.
  if (pageStats && pageStats->activeSelf()) return;
  // The grace lets the fight's last blows play out at the fight's speed; the countdown is read
  // by the player in seconds and gives them time to choose, so it runs on the player's clock:
  // at x4 a step of game time is a quarter of that.
  const SimulationClock& clock = world().Clock();
  countdown继续本层 -= dt / static_cast<float>(clock.SceneScaled() ? clock.Speed() : 1);
  SetText(textCountdown, std::to_string(static_cast<int>(countdown继续本层)) + " 秒后重新开始本层");
  if (panel结束 && !panel结束->activeSelf()) {
    panel结束->SetActive(true);
    ShowLootHint();
    const FightManager* fm = Fight();
    if (bt下一层 && fm) {
      if (fm->list我军.empty()) bt下一层->node().SetActive(false);
      if (fm->list敌军.empty()) bt下一层->node().SetActive(true);
    }
  }
  if (countdown继续本层 <= 0.0f && game::Data()) {
    // Auto-advance goes on as the next-floor button does, after a victory only.
    const FightManager* fm = Fight();
    if (fm && fm->list敌军.empty() && AutoAdvance(world())) return NextFloor();
    game::HandTowerAgain();
    world().LoadScene("BattleField");
  }
}

// A replay ends as its battle did, with the same grace, but nothing restarts by itself and
// there is no next floor: the end panel offers to watch it again or to go back. A replay of
// a battle the player left ends at once where the player left it.
void MoTaPanel::ReplayFrame(const BattleContext& battle, float dt) {
  if (!battle.replayEnded) {
    if (!Over()) return;
    countdown结束显示页面 -= dt;
    if (countdown结束显示页面 > 0.0f) return;
  }
  if (!panel结束 || panel结束->activeSelf()) return;
  panel结束->SetActive(true);
  SetText(textCountdown, battle.replayEnded ? "原战斗在此离开" : "回放结束");
  if (bt下一层) bt下一层->node().SetActive(false);
}

void MoTaPanel::OnButton继续本层() {
  const BattleContext* battle = BattleOf(world());
  if (battle && battle->Replayed()) {
    game::Click();
    return PlayReplay(world(), *battle->Replayed());
  }
  game::HandTowerFloor(game::Player().moTa当前层);
  game::Click();
  world().LoadScene("BattleField");
}

void MoTaPanel::OnButton下一层() {
  game::Click();
  NextFloor();
}

void MoTaPanel::NextFloor() {
  DataPlayer& p = game::Player();
  p.moTa最高层 = SaturatingAdd(p.moTa最高层, 1);
  game::HandTowerFloor(p.moTa最高层);
  world().LoadScene("BattleField");
}

void MoTaPanel::OnButtonBack() {
  game::HomeMusic();
  world().LoadScene("GameMain");
}

void MoTaPanel::Reflect(Fields& f) {
  f("panel结束", panel结束)("text层数", text层数)("textExp", textExp)("textMoney", textMoney)("textChest", textChest)(
      "textCountdown", textCountdown)("textHint", textHint)("bt继续本层", bt继续本层)("bt下一层", bt下一层)("btBack", btBack)("bt撤退", bt撤退)("pageStats", pageStats)(
      "countdown继续本层", countdown继续本层)("countdown结束显示页面", countdown结束显示页面)("exp", exp)("money", money)(
      "chest", chest);
}
