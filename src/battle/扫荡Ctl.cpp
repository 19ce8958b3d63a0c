/*
 * Runs two batches of tower fights through BattleWorkers. The forecast covers the current floor
 * while the page is open and feeds only the win rate line and the 最大 count; the sweep is started
 * by a button and its results are paid into the player's record. OnFrame replaces the forecast
 * when FormationKey changes, while PayFinished runs as a scene system and collects sweep results
 * in order. Orders prepares both batches, and a null forecast_ or sweep_ means that batch is not
 * running.
 */
#include "battle/扫荡Ctl.h"

#include <algorithm>

#include "battle/RewardRules.h"
#include "battle/魔塔Ctl.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "state/DataManager.h"
#include "state/GameManager.h"
#include "state/Game.h"
#include "state/StateJson.h"

namespace {

constexpr float kKeyInterval = 0.5f;   // how often the forecast looks for a changed formation
constexpr double kHourOfPlay = 3600.0;  // what 最大 sweeps: the fights of an hour at the floor
constexpr double kEndPanelSeconds = 15.0;  // grace and countdown after each fight
constexpr double kUnknownLength = 60.0;    // a fight's length before the forecast knows it

void SetText(Text* t, const std::string& s) {
  if (t) t->text = s;
}

// Adding 0.5 before the cut rounds to the nearest second: 42.4 gives 42 and 42.5 gives 43.
std::string Seconds(double s) { return std::to_string(static_cast<int>(s + 0.5)) + " 秒"; }

bool AnyDeployed(const DataManager& dm) {
  for (const auto& g : *dm.listTeam)
    if (g && g->is布阵) return true;
  return false;
}

}  // namespace

// Pays one finished fight into the live record: silver and team experience per enemy killed,
// whether or not the fight was won, then the chests the fight collected. Without content nothing
// is paid, chests included.
void PaySweptFight(DataManager& dm, int floor, const FloorOutcome& outcome, const BattleRecords& fought) {
  if (!dm.content) return;
  const int reward = RewardForFloor(*dm.content, floor).reward;
  DataPlayer& player = dm.Player();
  // Paid kill by kill, not as one product, so silver is capped at each addition and the team level
  // is updated with one reward at a time.
  for (int k = 0; k < outcome.enemiesKilled; ++k) {
    player.money = SaturatingAdd(player.money, reward);
    UpdateTeamLefel(*dm.content, player, reward);
  }
  for (const Ref<DataGoods>& chest : *fought.listDataGoods临时)
    if (chest) dm.listDataGoods临时->push_back(chest);
}

Forecast Summarise(const std::vector<FloorOutcome>& outcomes) {
  Forecast f;
  std::vector<double> lengths;
  for (const FloorOutcome& o : outcomes) {
    ++f.finished;
    // An undecided fight counts as finished but not as won, so it lowers the win rate.
    f.won += o.decided && o.winner == "我军";
    lengths.push_back(o.seconds);
  }
  if (!lengths.empty()) {
    std::sort(lengths.begin(), lengths.end());
    const std::size_t n = lengths.size();
    // The median needs the sorted list: 10, 20, 40 gives 20, and 10, 20, 40, 50 gives (20 + 40) /
    // 2 = 30.
    f.medianSeconds = n % 2 ? lengths[n / 2] : (lengths[n / 2 - 1] + lengths[n / 2]) / 2.0;
  }
  return f;
}

void 扫荡Ctl::OnCreate() {
  if (bt1次) bt1次->AddListener([this] { OnButtonCount(1); });
  if (bt10次) bt10次->AddListener([this] { OnButtonCount(10); });
  if (btMax) btMax->AddListener([this] { OnButtonCount(0); });
  if (bt扫荡) bt扫荡->AddListener([this] { OnButton扫荡(); });
  if (bt取消) bt取消->AddListener([this] { OnButton取消(); });
  // Paid while the page is hidden too (another tab chosen), as long as the main screen is up.
  world().AddSceneSystem(SystemOrder::Late, [this](float) { PayFinished(); });
  RefreshSweep();
}

void 扫荡Ctl::OnShow() {
  forecastKey_.clear();
  // A full interval is already on the clock, so the first frame compares the key at once instead
  // of half a second later.
  keyCheck_ = kKeyInterval;
  if (input层数 && game::HasPlayer() && input层数->TextValue().empty()) {
    // Only floors below the highest can be swept: a highest floor of 8 fills in 7, while 1 leaves
    // the box empty. A number already typed is kept.
    const int below = game::Player().moTa最高层 - 1;
    if (below >= 1) input层数->SetText(std::to_string(below));
  }
}

void 扫荡Ctl::OnHide() {
  // The forecast is for the open page only.
  forecast_.reset();
  forecastKey_.clear();
}

void 扫荡Ctl::OnDestroy() {
  sweep_.reset();
  forecast_.reset();
}

// Looks for a changed key every half second, because building it turns the whole roster into text.
// The new key is stored even when nobody is deployed, so an unusable formation is not tried again
// until something changes.
void 扫荡Ctl::OnFrame(float dt) {
  keyCheck_ += dt;
  if (keyCheck_ >= kKeyInterval) {
    keyCheck_ = 0;
    const std::string key = FormationKey();
    if (key != forecastKey_) {
      forecast_.reset();
      forecastKey_ = key;
      const DataManager* dm = game::Data();
      if (dm && AnyDeployed(*dm)) {
        forecastFloor_ = std::max(1, dm->Player().moTa当前层);
        forecast_ = std::make_unique<BattleWorkers>(Orders(forecastFloor_, kForecastFights), BattleWorkers::DefaultThreads());
      }
    }
  }
  RefreshForecast();
}

std::string 扫荡Ctl::FormationKey() const {
  const DataManager* dm = game::Data();
  if (!dm) return "";
  const DataPlayer& p = dm->Player();
  // Everything the fight reads: the floor, the highest floor (the enemy count), the roster.
  return std::to_string(p.moTa当前层) + "/" + std::to_string(p.moTa最高层) + "/" + CharsToText(dm->listTeam) +
         CharsToText(dm->list军团);
}

// All orders share one hand-over with floor and mode set for the tower and no followed general,
// but each gets its own snapshot and its own seed, so the fights can differ. Without data the list
// is empty.
std::vector<FightOrder> 扫荡Ctl::Orders(int floor, int n) const {
  std::vector<FightOrder> orders;
  const DataManager* dm = game::Data();
  if (!dm) return orders;
  BattleRecords base = HandOverOf(*dm);
  base.type征途魔塔 = "魔塔";
  base.层数 = floor;
  base.camera跟随哪个武将.reset();
  for (int i = 0; i < n; ++i) orders.push_back({Snapshot(base), Random::NextSeed()});
  return orders;
}

// Returns the floor to sweep, or 0 when there is none, which OnButton扫荡 turns into a refusal.
// Without a usable typed number it falls back to the floor just below the highest.
int 扫荡Ctl::SweepFloor() const {
  const DataManager* dm = game::Data();
  if (!dm) return 0;
  const int highest = dm->Player().moTa最高层;
  if (highest <= 1) return 0;
  const std::optional<int> typed = input层数 ? TypedFloor(input层数->TextValue(), highest - 1) : std::nullopt;
  return typed.value_or(highest - 1);
}

// Fits as many fights into an hour as a player could watch, end panel included: a median of 45
// seconds gives 3600 / 60 = 60, and the assumed 60 seconds gives 3600 / 75 = 48. The forecast's
// median counts only if it is for the same floor. The result stays between 1 and kMaxSweep.
int 扫荡Ctl::MaxCount(int floor) const {
  double length = kUnknownLength;
  if (forecast_ && forecastFloor_ == floor) {
    const Forecast f = Summarise(forecast_->Outcomes());
    if (f.finished > 0) length = f.medianSeconds;
  }
  return std::clamp(static_cast<int>(kHourOfPlay / (length + kEndPanelSeconds)), 1, kMaxSweep);
}

// A count of 0 stands for 最大 and is turned into a number only when the sweep starts, so it uses
// the forecast as it is then.
void 扫荡Ctl::OnButtonCount(int n) {
  game::Click();
  count = n;
  Button* chosen = n == 1 ? bt1次 : n == 10 ? bt10次 : btMax;
  for (Button* b : {bt1次, bt10次, btMax})
    if (Node* label = b ? b->node().Find("Text") : nullptr)
      if (auto* t = label->Get<Text>()) t->color = b == chosen ? Color{0, 1, 0, 1} : Colors::White;
}

void 扫荡Ctl::OnButton扫荡() {
  DataManager* dm = game::Data();
  if (!dm || Sweeping()) return;
  if (!AnyDeployed(*dm)) return game::Refuse("请先布阵,至少有一名武将上阵");
  const int floor = SweepFloor();
  if (floor < 1) return game::Refuse("没有可扫荡的楼层: 通关更高一层后再来");
  // Writes back the floor really used, which may differ from what was typed.
  if (input层数) input层数->SetText(std::to_string(floor));
  const int n = count > 0 ? count : MaxCount(floor);
  game::Click();
  sweepFloor = floor;
  sweepCount = n;
  sweepPaid = sweepWon = sweepSilver = sweepExp = sweepChests = 0;
  std::vector<FightOrder> orders = Orders(floor, n);
  sweepSeeds.clear();
  // The seeds are copied out before the orders are moved into the workers, after which the local
  // list is no longer usable.
  for (const FightOrder& o : orders) sweepSeeds.push_back(o.seed);
  sweep_ = std::make_unique<BattleWorkers>(std::move(orders), BattleWorkers::DefaultThreads());
  Log::Info("扫荡: 第 {} 层 {} 场", floor, n);
  RefreshSweep();
}

void 扫荡Ctl::OnButton取消() {
  if (!Sweeping()) return;
  game::Click();
  sweep_.reset();  // the fights not yet paid end here and pay nothing
  Log::Info("扫荡: 取消, 已发放 {} 场", sweepPaid);
  // This text survives the refresh below: with the sweep stopped and fewer fights paid than
  // ordered, RefreshSweep leaves textProgress alone.
  SetText(textProgress, "已取消: " + std::to_string(sweepPaid) + "/" + std::to_string(sweepCount) + " 场");
  RefreshSweep();
}

// Pays strictly in order, taking the result at index sweepPaid and stopping at the first one not
// ready. If fight 3 ends before fight 2, it waits. Once all are paid the workers are released,
// which brings the start button back.
void 扫荡Ctl::PayFinished() {
  DataManager* dm = game::Data();
  if (!sweep_ || !dm) return;
  bool paid = false;
  while (sweepPaid < sweepCount) {
    std::optional<BattleWorkers::Result> r = sweep_->Take(sweepPaid);
    if (!r) break;
    const int moneyBefore = dm->Player().money;
    const int levelBefore = dm->Player().levelTeam, expBefore = dm->Player().exp;
    const std::size_t chestsBefore = dm->listDataGoods临时->size();
    PaySweptFight(*dm, sweepFloor, r->outcome, r->records);
    // Adds the real change in silver rather than the reward, so a total that has reached its cap
    // is not reported as a gain.
    sweepSilver = SaturatingAdd(sweepSilver, dm->Player().money - moneyBefore);
    // What the record gained, as for silver: at the top team level kills gain no experience.
    if (dm->content) sweepExp = SaturatingAdd(sweepExp, ExperienceGained(*dm->content, levelBefore, expBefore, dm->Player()));
    sweepChests += static_cast<int>(dm->listDataGoods临时->size() - chestsBefore);
    sweepWon += r->outcome.decided && r->outcome.winner == "我军";
    ++sweepPaid;
    // On the disk before the next one is paid: a kill now loses nothing paid.
    dm->Save();
    Log::Info("扫荡: 第 {} 场已发放", sweepPaid);
    paid = true;
  }
  if (paid) game::Send(Notice::Money());  // the top bar shows the new silver and experience
  if (sweepPaid >= sweepCount) sweep_.reset();
  if (paid || !sweep_) RefreshSweep();
}

// Redraws the sweep widgets from the counters. A count of 0 means no sweep has been started yet;
// the result line otherwise stays after the end, showing what was paid.
void 扫荡Ctl::RefreshSweep() {
  if (bt扫荡) bt扫荡->node().SetActive(!Sweeping());
  if (bt取消) bt取消->node().SetActive(Sweeping());
  if (imageProgress) imageProgress->fillAmount = sweepCount > 0 ? static_cast<float>(sweepPaid) / sweepCount : 0.0f;
  if (sweepCount == 0) {
    SetText(textProgress, "选择楼层与次数后扫荡");
    SetText(text结果, "");
    return;
  }
  if (Sweeping())
    SetText(textProgress, "扫荡第 " + std::to_string(sweepFloor) + " 层: " + std::to_string(sweepPaid) + "/" +
                              std::to_string(sweepCount) + " 场");
  else if (sweepPaid == sweepCount)
    // Each swept fight is saved, and each save moves the chests into the bag as far as there is
    // room: chests that still wait are waiting for room, and "宝箱 +N" alone would not say so.
    SetText(textProgress, "扫荡完成: 第 " + std::to_string(sweepFloor) + " 层 " + std::to_string(sweepCount) + " 场" +
                              (game::LootWaiting() ? " · 背包已满,宝箱待放入" : ""));
  SetText(text结果, "胜 " + std::to_string(sweepWon) + " 负 " + std::to_string(sweepPaid - sweepWon) + "   银两 +" +
                        std::to_string(sweepSilver) + "   经验 +" + std::to_string(sweepExp) + "   宝箱 +" +
                        std::to_string(sweepChests));
}

void 扫荡Ctl::RefreshForecast() {
  if (!text预测) return;
  if (!forecast_) {
    SetText(text预测, "胜率预测: 请先布阵");
    return;
  }
  const Forecast f = Summarise(forecast_->Outcomes());
  const std::string head = "胜率预测 (第 " + std::to_string(forecastFloor_) + " 层): ";
  const std::string done = std::to_string(f.finished) + "/" + std::to_string(forecast_->Count()) + " 场";
  // Returning here also keeps the percentage below from dividing by zero. That percentage is cut,
  // not rounded: 7 wins in 9 fights show as 77%.
  if (f.finished == 0) return SetText(text预测, head + "计算中 " + done);
  SetText(text预测, head + std::to_string(f.won * 100 / f.finished) + "%   中位时长 " + Seconds(f.medianSeconds) + "   (" +
                        done + ")");
}

void 扫荡Ctl::Reflect(Fields& f) {
  f("input层数", input层数)("bt1次", bt1次)("bt10次", bt10次)("btMax", btMax)("bt扫荡", bt扫荡)("bt取消", bt取消)(
      "imageProgress", imageProgress)("textProgress", textProgress)("text结果", text结果)("text预测", text预测)(
      "count", count)("sweepFloor", sweepFloor)("sweepCount", sweepCount)("sweepPaid", sweepPaid)("sweepWon", sweepWon)(
      "sweepSilver", sweepSilver)("sweepExp", sweepExp)("sweepChests", sweepChests);
}
