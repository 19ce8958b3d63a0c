// The tower page's sweep (扫荡) and win forecast, both fought by battles of their own on
// worker threads (BattleWorkers) with snapshots of the formation, never blocking a frame.
//
// Sweep: a floor below the highest and a count (1, 10 or 最大: as many fights as an hour of
// play at that floor would fight); the fights run at full speed with their own seeds, each is
// paid as it finishes, in order, exactly as the battle pays (per kill: silver, then team
// experience; its chests to the pending list), and the state is saved before the next one is
// paid, so a kill loses nothing paid and there is nothing to pay twice (a sweep is never taken
// up again). Cancel stops the fights not yet paid; they pay nothing.
//
// Forecast: the share of wins over 16 fights of the current floor with different seeds, and
// their median length, shown from the first finished fight on with the count finished; a
// fight still undecided at the headless cap counts as not won. Started again when the floor
// or the formation changes, stopped when the page goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleWorkers.h"
#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class DataManager;

// What a finished sweep fight pays: per kill the floor's reward as silver and as team
// experience (one UpdateTeamLefel call each, as the kills of a battle do), and its chests.
void PaySweptFight(DataManager& dm, int floor, const FloorOutcome& outcome, const BattleRecords& fought);

// The median fight length in seconds of these outcomes (0 for none) and the share won.
struct Forecast {
  int finished = 0;
  int won = 0;
  double medianSeconds = 0;
};
Forecast Summarise(const std::vector<FloorOutcome>& outcomes);

class 扫荡Ctl : public Component {
  LEGIONS_COMPONENT(扫荡Ctl)
 public:
  static constexpr int kForecastFights = 16;
  static constexpr int kMaxSweep = 100;

  InputField* input层数 = nullptr;
  Button* bt1次 = nullptr;
  Button* bt10次 = nullptr;
  Button* btMax = nullptr;
  Button* bt扫荡 = nullptr;
  Button* bt取消 = nullptr;
  Image* imageProgress = nullptr;  // filled by the share of the sweep paid
  Text* textProgress = nullptr;
  Text* text结果 = nullptr;
  Text* text预测 = nullptr;
  int count = 1;

  // What the sweep has paid so far.
  int sweepFloor = 0, sweepCount = 0, sweepPaid = 0, sweepWon = 0;
  int sweepSilver = 0, sweepExp = 0, sweepChests = 0;
  std::vector<std::uint64_t> sweepSeeds;  // the seed of each fight, in order

  void OnCreate() override;
  void OnShow() override;
  void OnHide() override;
  void OnFrame(float dt) override;
  void OnDestroy() override;

  void OnButtonCount(int n);  // 1, 10 or 0 for 最大
  void OnButton扫荡();
  void OnButton取消();
  bool Sweeping() const { return sweep_ != nullptr; }
  void Reflect(Fields& f) override;

 private:
  // The floor typed for the sweep, clamped to 1 .. highest - 1; 0 when there is none below.
  int SweepFloor() const;
  int MaxCount(int floor) const;
  std::vector<FightOrder> Orders(int floor, int n) const;
  void PayFinished();
  void RefreshSweep();
  void RefreshForecast();
  std::string FormationKey() const;

  std::unique_ptr<BattleWorkers> sweep_;
  std::unique_ptr<BattleWorkers> forecast_;
  std::string forecastKey_;
  int forecastFloor_ = 0;
  float keyCheck_ = 0;
};
