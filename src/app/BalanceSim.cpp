/*
 * Plays the game without a screen under a fixed spending policy and records how far it gets.
 * RunBalanceSimulation starts the app on an empty data folder, then repeats one round: videos when
 * a new day begins, Player::Manage to spend what there is, one tower fight, one Row. Time is
 * counted, not waited for. Player works straight on the DataManager's lists, so the next fight
 * uses what it bought. At the end the rows become a CSV file, a plot and one summary line.
 */
#include "app/BalanceSim.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "app/GameApp.h"
#include "app/ProgressPlot.h"
#include "battle/BattleContext.h"
#include "battle/BattleRun.h"
#include "inventory/ChestRules.h"
#include "inventory/InventoryRules.h"
#include "platform/core/Random.h"
#include "roster/AssignRules.h"
#include "roster/AttributeRules.h"
#include "roster/RecruitRules.h"
#include "roster/RosterRules.h"
#include "roster/UpgradeRules.h"
#include "state/Catalogue.h"
#include "state/Content.h"
#include "state/DataManager.h"

namespace fs = std::filesystem;

namespace {

// Real time a fight costs besides its own: the grace time before the result panel and the
// press that starts the next one.
constexpr double kBetweenFights = 8.0;
constexpr double kSecondsPerVideo = 30.0;
constexpr int kVideoGems = 50;
constexpr int kLegionTeamLevel = 5;  // the team level from which generals lead legions

struct Row {
  double hours;
  int floor, teamLevel, silver, gems, wins, losses, generals, legions;
};

// Takes both prices or neither: with 100 silver and 0 gems, a price of 50 and 1 leaves the 100
// untouched.
bool Pay(DataPlayer& p, int money, int gem) {
  if (p.money < money || p.gem < gem) return false;
  p.money -= money;
  p.gem -= gem;
  return true;
}

// A recruit is paid in silver or in gems, whichever the player has enough of (silver first).
bool PayRecruit(DataPlayer& p, const RecruitPrice& price) {
  if (p.money >= price.money) {
    p.money -= price.money;
    return true;
  }
  if (p.gem >= price.gem) {
    p.gem -= price.gem;
    return true;
  }
  return false;
}

class Player {
 public:
  Player(DataManager& dm, const BalancePolicy& policy) : dm_(dm), policy_(policy) {}

  // The order decides who gets the silver: recruits first, then levels, then grades. Recruiting
  // also comes before the chests, so that a new general can wear what they hold, and points are
  // spent after the level-ups. The totals come last because the steps before change what they are
  // computed from.
  void Manage() {
    Recruit();
    if (policy_.equip) OpenAndWear();
    dm_.listDataGoods临时->clear();  // what the policy does not wear is sold or ignored
    if (policy_.upgrade) Upgrade();
    SpendPoints();
    if (policy_.gradeUp) GradeUp();
    if (dm_.content)
      for (auto& g : *dm_.listTeam) ComputeGeneralTotals(*dm_.content, *g);
    for (auto& l : *dm_.list军团) ComputeLegionTotals(*l);
  }
  bool freeUsed = false;

 private:
  void Recruit() {
    DataPlayer& p = dm_.Player();
    if (!dm_.content) return;
    for (const GeneralKind& c : dm_.content->generals) {
      if (RosterHas(*dm_.listTeam, c.name)) continue;
      // The first general that cannot be paid ends the round's recruiting, legions included;
      // legions are reached only once every kind in the content is in the team.
      if (!PayRecruit(p, GeneralPrice(*dm_.content, freeUsed))) return;
      freeUsed = true;
      Ref<DataCha> g = NewGeneral(c.name);
      for (int slot = 0; slot < kFormationSlots; ++slot)
        if (!(*dm_.list布阵)[static_cast<std::size_t>(slot)] && PlaceInFormation(*g, *dm_.list布阵, slot)) break;
      ComputeGeneralTotals(*dm_.content, *g);
      dm_.listTeam->push_back(g);
    }
    if (p.levelTeam < kLegionTeamLevel) return;
    // What a player is offered (the developer kinds come last, so positions are the templates').
    const std::vector<const LegionKind*> legions = dm_.content->RecruitableLegions(false);
    for (auto& g : *dm_.listTeam) {
      if (g->is军团) continue;
      for (std::size_t i = 0; i < legions.size(); ++i) {
        if (RosterHas(*dm_.list军团, legions[i]->name)) continue;
        Ref<DataCha> tmpl = LegionTemplate(dm_, static_cast<int>(i));
        // A legion that is too dear is passed over and the next one tried; the break below ends
        // the search at the first one bought, so a general gets at most one a round.
        if (!tmpl || !PayRecruit(p, LegionPrice(*dm_.content, *legions[i], freeUsed))) continue;
        freeUsed = true;
        Ref<DataCha> legion = NewLegion(*tmpl);
        ComputeLegionTotals(*legion);
        dm_.list军团->push_back(legion);
        HandLegionTo(*g, *legion, *dm_.list军团);
        break;
      }
    }
  }

  void OpenAndWear() {
    DataPlayer& p = dm_.Player();
    for (const auto& chest : *dm_.listDataGoods临时) {
      if (!chest || !inventory::IsChest(*chest)) continue;
      // An amount of 3 opens three times, and an amount of 0 still once.
      for (int n = 0; n < std::max(chest->amount, 1); ++n) {
        if (inventory::RollSkill(chest->品阶, Rng::Engine())) continue;  // books are not worn here
        const int grade = inventory::RollEquipGrade(chest->品阶, p.vip, Rng::Engine());
        Ref<DataGoods> templ = CatalogueEquip(dm_, grade, chest->type种类.value_or(""));
        if (!templ) continue;
        Wear(inventory::CreateNewEquip(*templ));
      }
    }
  }

  // On the first general whose slot for it is empty or holds a lower grade.
  void Wear(const Ref<DataGoods>& piece) {
    if (!dm_.content) return;
    for (auto& g : *dm_.listTeam) {
      if (roster::PairingRefusal(*dm_.content, *piece, *g)) continue;
      auto target = roster::GeneralTarget(*piece, *g);
      if (!target || !target->list) continue;
      const Ref<DataGoods>& worn = (*target->list)[static_cast<std::size_t>(target->index)];
      // An equal grade stays too: a worn 3 gives way to a 4, not to another 3. The search then
      // goes on to the next general.
      if (worn && worn->品阶 >= piece->品阶) continue;
      List<DataGoods> hand{piece};
      roster::SwapIntoSlot(hand, 0, *target);
      g->type攻击类型 = roster::AttackTypeFor(*dm_.content, *g);
      return;
    }
  }

  // The cheapest level-up first, as long as silver lasts.
  void Upgrade() {
    DataPlayer& p = dm_.Player();
    for (;;) {
      DataCha* best = nullptr;
      bool legion = false;
      auto consider = [&](const ListRef<DataCha>& list, bool isLegion) {
        for (auto& c : *list)
          if (CanLevelUp(c->level, p.levelTeam) && (!best || c->level < best->level)) {
            best = c.get();
            legion = isLegion;
          }
      };
      consider(dm_.listTeam, false);
      consider(dm_.list军团, true);
      if (!best || !Pay(p, LevelUpPrice(best->level), 0)) return;
      if (legion)
        LevelUpLegion(*best);
      else
        LevelUpGeneral(*best);
    }
  }

  void SpendPoints() {
    if (policy_.pointsRow == -2) return;
    for (auto& g : *dm_.listTeam) {
      if (g->剩余点数 <= 0) continue;
      PendingPoints pending = StartDistribution(*g);
      // The loop's work is in its condition: AddPendingPoint returns false when no more can be
      // placed. A row of 0 or more takes every point; a negative value other than -2 goes round
      // the rows 0, 1, 2 and so on.
      for (int i = 0; AddPendingPoint(pending, policy_.pointsRow >= 0 ? policy_.pointsRow : i % kPointRows); ++i) {
      }
      ConfirmPoints(*g, pending);
    }
  }

  void GradeUp() {
    DataPlayer& p = dm_.Player();
    // Pay is reached only if CanGradeUp holds, so nothing is paid for a legion at its limit. The
    // first legion in the list rises as far as the money goes before the next gets any.
    for (auto& l : *dm_.list军团)
      while (CanGradeUp(l->品阶) && Pay(p, GradeUpMoney(l->品阶), GradeUpGem(l->品阶))) GradeUpLegion(*l);
  }

  DataManager& dm_;
  const BalancePolicy& policy_;
};

bool WriteCsv(const std::string& path, const std::vector<Row>& rows) {
  std::ofstream out(path);
  out << "hours,floor,team_level,silver,gems,wins,losses,generals,legions\n";
  char buf[160];
  for (const Row& r : rows) {
    std::snprintf(buf, sizeof buf, "%.4f,%d,%d,%d,%d,%d,%d,%d,%d\n", r.hours, r.floor, r.teamLevel, r.silver, r.gems,
                  r.wins, r.losses, r.generals, r.legions);
    out << buf;
  }
  return static_cast<bool>(out);
}

}  // namespace

const std::vector<BalancePolicy>& BalancePolicies() {
  // Built on the first call and not changed after, so pointers to its entries stay valid for the
  // whole run.
  static const std::vector<BalancePolicy> policies = [] {
    std::vector<BalancePolicy> v;
    BalancePolicy keen;
    keen.name = "keen";
    keen.about = "spends everything, points spread evenly, wears what it wins, 20 videos a day, speed x4";
    v.push_back(keen);
    BalancePolicy striker = keen;
    striker.name = "striker";
    striker.about = "as keen, but every point goes into strength";
    striker.pointsRow = 1;
    v.push_back(striker);
    BalancePolicy thrifty = keen;
    thrifty.name = "thrifty";
    thrifty.about = "as keen, but watches no videos and fights at speed x2";
    thrifty.videosPerDay = 0;
    thrifty.speed = 2;
    v.push_back(thrifty);
    BalancePolicy idle;
    idle.name = "idle";
    idle.about = "recruits and fights at speed x1, never levels up, spends no points, wears nothing, no videos";
    idle.pointsRow = -2;
    idle.equip = idle.upgrade = idle.gradeUp = false;
    idle.videosPerDay = 0;
    idle.speed = 1;
    v.push_back(idle);
    return v;
  }();
  return policies;
}

int RunBalanceSimulation(const GameOptions& base, const std::string& name, double hours, std::uint64_t seed,
                         const std::string& outDir, std::ostream& out, std::ostream& err) {
  const BalancePolicy* policy = nullptr;
  for (const BalancePolicy& p : BalancePolicies())
    if (p.name == name) policy = &p;
  if (!policy) {
    err << "legions: no policy named " << name << " (legions --simulate list names them)\n";
    return 2;
  }
  // Written as a negated range so that NaN is refused as well.
  if (!(hours > 0.0 && hours <= 1000.0)) {
    err << "legions: --hours must be above 0 and at most 1000, not " << hours << "\n";
    return 2;
  }
  std::error_code ec;
  fs::create_directories(outDir, ec);
  const fs::path gameDir = fs::path(outDir) / "game-data";
  // A save left by an earlier run would change the start, so the folder is emptied first.
  fs::remove_all(gameDir, ec);
  GameOptions o = base;
  o.headless = true;
  o.dataDir = gameDir.string();
  o.seed = seed;
  o.firstScene = "GameMain";
  o.scriptPath.clear();
  o.fixedStep = 1.0f / 60;
  int code = 0;
  {
    // The block ends the app's life before its data folder is removed below.
    GameApp app(o);
    if (!app.Start()) return app.StartFailure();
    for (int i = 0; i < 3 && !DataManager::Instance; ++i) app.Step();
    DataManager& dm = *DataManager::Instance;
    Player player(dm, *policy);
    std::vector<Row> rows;
    double t = 0.0, nextDay = 0.0;
    int wins = 0, losses = 0;
    // Every fight gets its own seed: seed 7 gives 7000022, 7000023 and so on. A run has at most
    // 450000 fights (1000 hours at 8 seconds or more each), so neighbouring seeds do not share
    // any.
    std::uint64_t fightSeed = seed * 1000003u + 1;
    DataPlayer& p = dm.Player();
    if (p.moTa最高层 < 1) p.moTa最高层 = 1;
    auto record = [&] {
      rows.push_back({t / 3600.0, p.moTa最高层, p.levelTeam, p.money, p.gem, wins, losses,
                      static_cast<int>(dm.listTeam->size()), static_cast<int>(dm.list军团->size())});
    };
    // The starting state is a row of its own, so rows.back() below is valid even if no fight takes
    // place.
    record();
    while (t < hours * 3600.0) {
      if (t >= nextDay) {
        for (int v = 0; v < policy->videosPerDay; ++v) {
          p.gem += kVideoGems;
          p.广告次数 += 1;
          t += kSecondsPerVideo;
        }
        // Moves by whole days of play from the last mark, not from t, so a long fight does not
        // shift later days.
        nextDay += policy->hoursPerDay * 3600.0;
      }
      player.Manage();
      if (dm.listTeam->empty()) {
        err << "legions: the policy could not recruit a general\n";
        code = 1;
        break;
      }
      dm.type征途魔塔 = "魔塔";
      dm.层数 = p.moTa最高层;
      dm.camera跟随哪个武将.reset();
      const FloorOutcome o = FightAlone(HandOverOf(dm), fightSeed++);
      // The speed shortens the fight but not the pause: 60 seconds at speed 2 count as 30 + 8 =
      // 38.
      t += o.seconds / policy->speed + kBetweenFights;
      // An undecided fight counts as lost. After a loss the floor stays and is tried again with
      // the next seed; a win on floor 4 makes 5 the next one.
      if (o.decided && o.winner == "我军") {
        ++wins;
        p.moTa当前层 = p.moTa最高层;
        p.moTa最高层 += 1;
      } else {
        ++losses;
      }
      record();
    }
    std::string error;
    const std::string csv = (fs::path(outDir) / "progress.csv").string(), png = (fs::path(outDir) / "progress.png").string();
    std::vector<double> time;
    PlotPanel top, bottom;
    top.series = {{{}, 0x1f5fbf}, {{}, 0xe07b00}};
    bottom.series = {{{}, 0x2e9e3e}, {{}, 0x8a3ec4}};
    for (const Row& r : rows) {
      time.push_back(r.hours);
      top.series[0].values.push_back(r.floor);
      top.series[1].values.push_back(r.teamLevel);
      bottom.series[0].values.push_back(r.silver);
      bottom.series[1].values.push_back(r.gems);
    }
    // Both files are also written after a break, with the rows so far; the plot is not tried if
    // the CSV failed.
    if (!WriteCsv(csv, rows)) {
      err << "legions: cannot write " << csv << "\n";
      code = 1;
    } else if (!WriteProgressPlot(png, time, {top, bottom}, error)) {
      err << "legions: cannot write " << png << ": " << error << "\n";
      code = 1;
    }
    const Row& last = rows.back();
    char line[256];
    std::snprintf(line, sizeof line,
                  "policy=%s hours=%.2f floor=%d team_level=%d silver=%d gems=%d wins=%d losses=%d generals=%d legions=%d",
                  policy->name.c_str(), last.hours, last.floor, last.teamLevel, last.silver, last.gems, last.wins,
                  last.losses, last.generals, last.legions);
    out << line << "\n";
    app.Quit();
  }
  fs::remove_all(gameDir, ec);
  return code;
}
