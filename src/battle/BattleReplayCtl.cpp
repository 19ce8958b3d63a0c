/*
 * Drives the recording and the replay from the component's frame calls. In a window battle the
 * first OnFrame after the set-up has Begin take the snapshot, later frames copy the panel's totals
 * into it, and Keep hands it to the store once, either when a side's list empties or from
 * OnDestroy. In a replay nothing is recorded: OnFirstFrame fills the banner, and OnFrame pauses
 * the clock at the step where an undecided battle was left. Whether recording_ holds a value tells
 * the two modes apart after Begin.
 */
#include "battle/BattleReplayCtl.h"

#include <cmath>
#include <ctime>

#include "battle/FightManager.h"
#include "battle/MoTaPanel.h"
#include "battle/ReplayStore.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/core/World.h"
#include "platform/ui/Widgets.h"
#include "state/Content.h"

std::string ReplaySummary(const BattleReplay& r) {
  const ReplayOutcome& o = r.outcome;
  // Undecided is tested first: winner is empty then and would otherwise read as a defeat.
  const std::string how = !o.decided ? "中途离开" : o.winner == "我军" ? "胜利" : "失败";
  // Rounded to the nearest second: 2460 steps of 1/60 come to 41.
  const long seconds = std::lround(o.steps * static_cast<double>(r.step));
  return "第 " + std::to_string(r.records.层数) + " 层 · " + how + " · " + std::to_string(seconds) + " 秒";
}

void BattleReplayCtl::OnCreate() {
  const BattleContext* battle = BattleOf(world());
  // Stays 0 in an ordinary battle, which is how OnDestroy knows there is no speed to put back.
  if (battle && battle->Replay()) speedBefore_ = world().Clock().Speed();
}

void BattleReplayCtl::OnFirstFrame() {
  const BattleContext* battle = BattleOf(world());
  if (!battle || !battle->Replay() || !text回放) return;
  const BattleReplay& r = *battle->Replayed();
  std::string banner = "回放 · " + ReplaySummary(r) + " · 不发放奖励";
  const Content* content = battle->records.content;
  if (content && content->fingerprint != r.content) {
    banner += "\n";
    banner += kContentChanged;
    Log::Warn("回放: {}", kContentChanged);
  }
  text回放->text = banner;
  // The banner sits on a backing of its own, one line taller for the warning.
  Node* backing = text回放->node().parent();
  if (Rect* rect = backing ? backing->Get<Rect>() : nullptr; rect && banner.find('\n') != std::string::npos) {
    rect->size.y = 90;
    if (Rect* label = text回放->node().Get<Rect>()) label->size.y = 90;
  }
  if (backing) backing->SetActive(true);
}

void BattleReplayCtl::Begin(float step) {
  BattleContext& battle = *BattleOf(world());
  if (battle.Replay()) {
    // A tolerance, since both steps are floats. A different step only warns; the replay still
    // runs.
    if (std::fabs(step - battle.Replayed()->step) > 1e-7f)
      Log::Warn("回放: 原战斗每步 {} 秒, 现在每步 {} 秒, 回放会与原战斗不同", battle.Replayed()->step, step);
    return;
  }
  // Before the first blow: the snapshot holds the records as the battle was handed them.
  recording_ = ReplayOf(battle, step, static_cast<std::int64_t>(std::time(nullptr)));
}

void BattleReplayCtl::OnFrame(float dt) {
  BattleContext* battle = BattleOf(world());
  FightManager* fm = battle ? battle->fight : nullptr;
  if (!battle || !battle->Window() || !fm || !fm->SetUp()) return;
  // The post-increment lets Begin run on the first step after the set-up alone, and leaves steps
  // at 1 once that step is counted.
  if (steps++ == 0) Begin(dt);
  const bool over = fm->list我军.empty() || fm->list敌军.empty();
  if (recording_ && !kept_) {
    // Taken as they go: when the screen goes the result panel may have gone first.
    if (const MoTaPanel* panel = fm->moTaPanel) {
      recording_->outcome.silver = panel->money;
      recording_->outcome.exp = panel->exp;
      recording_->outcome.chests = panel->chest;
    }
    if (over) {
      recording_->outcome.winner = fm->list敌军.empty() ? "我军" : "敌军";
      Keep(true);
    }
  }
  if (const BattleReplay* r = battle->Replayed()) {
    // The player left the original here: what came after was never fought.
    if (!r->outcome.decided && !over && steps >= r->outcome.steps && !battle->replayEnded) {
      // Set along with the pause, so a later step does not pause the clock again.
      battle->replayEnded = true;
      world().Clock().SetPaused(true);
    }
  }
}

void BattleReplayCtl::OnDestroy() {
  // A battle left before its set-up has no recording_, so nothing is kept.
  if (recording_ && !kept_) Keep(false);
  if (speedBefore_ > 0) world().Clock().SetSpeed(speedBefore_);
}

void BattleReplayCtl::Keep(bool decided) {
  kept_ = true;
  BattleReplay& r = *recording_;
  r.outcome.decided = decided;
  r.outcome.steps = steps;
  // Copied at the end because the stick readings gather while the battle runs, after Begin took
  // its snapshot.
  if (const BattleContext* battle = BattleOf(world())) r.stick = battle->stick;
  if (ReplayStore* store = world().Service<ReplayStore>()) store->Keep(r);
}

void BattleReplayCtl::Reflect(Fields& f) { f("text回放", text回放)("steps", steps); }
