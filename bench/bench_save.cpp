// Save and load of a full game state through the data owner and a real save file.
//
// The state: 130 bag cells all holding equipment with seven filled enchant places, five
// generals each wearing nine items and a skill, nine legions each wearing nine items.
// Save = the six lists to JSON text + one transaction on the file; Load = reading the six
// texts + parsing them into the data owner. Goal: under 5 ms each (median) on one core. The
// load's reference reads the same texts into a general JSON library's tree.
//
// A save of bytes the file already holds costs SQLite no page write and no disk sync, so it
// is measured apart from a changed save (each iteration changes the state, as play does);
// the game saves changed states only, about once a second, and hands the write to a thread
// of its own: BM_SaveSoonMainThread is what that costs the frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "inventory/InventoryRules.h"
#include "platform/core/World.h"
#include "platform/store/PrefStore.h"
#include "platform/store/SaveStore.h"
#include "platform/store/SaveWriter.h"
#include "state/StateJson.h"
#include "state/DataManager.h"
#include "state/GamePrefs.h"

namespace {

ListRef<DataAttribute> Attributes(int n, int level) {
  auto l = MakeList<DataAttribute>();
  for (int i = 0; i < n; ++i) l->push_back(std::make_shared<DataAttribute>(i % 9, 100 + 7 * i, level));
  return l;
}

Ref<DataGoods> Item(int slot, int seed) {
  if (slot == 1)
    return std::make_shared<DataGoods>("武器", "剑", false, 1, "黄金剑", 37, 4, 3, 20, 8, 1, 1036, 1.0f, 2.0f, "攻速",
                                       0.5f, Attributes(7, seed % 5));
  return std::make_shared<DataGoods>("盔甲", "盔甲", false, 1, "铂金盔甲", 21 + seed % 9, 3, 2, 8, 3, slot, 231,
                                     Attributes(7, seed % 5));
}

ListRef<DataGoods> Worn(int seed) {
  auto l = MakeList<DataGoods>();
  for (int slot = 0; slot < 9; ++slot) l->push_back(Item(slot, seed + slot));
  return l;
}

void FillFullState(DataManager& dm) {
  dm.Player() = DataPlayer(123456789, 98765, 88, 4321, 57, 60, 20, 240);
  for (int i = 0; i < 130; ++i) (*dm.listInventory)[i] = Item(i % 9, i);
  const char* generals[] = {"赵云", "关羽", "张飞", "马超", "黄忠"};
  const char* legions[] = {"尖刺龟", "蟹将军", "史莱姆", "骷髅怪", "蝙蝠", "胖龙", "狼战士", "恶魔", "神箭手"};
  for (int i = 0; i < 5; ++i) {
    auto skill = MakeList<DataGoods>(1);
    (*skill)[0] = std::make_shared<DataGoods>("主动技能", false, 1, "旋风斩", 20, 100,
                                              "20%几率对周围一圈造成自身攻击力100%的伤害");
    dm.listTeam->push_back(std::make_shared<DataCha>(generals[i], 80, 30, 40, 50, 5, 0.85f, 10.0f, "远程",
                                                     Attributes(9, 0), Worn(i), skill, true, -22 + 11 * i, -3,
                                                     true, legions[i]));
    (*dm.list布阵)[i] = generals[i];
  }
  for (int i = 0; i < 9; ++i)
    dm.list军团->push_back(std::make_shared<DataCha>(legions[i], 80, 4, 30, 4, 2, 150, 20, 10, 1.0f, 2.0f,
                                                     Attributes(9, 0), Worn(10 + i), i < 5));
}

// A data owner in a world with a save file in a fresh temporary directory.
struct Game {
  Game() {
    char pattern[] = "/tmp/legions-bench-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot create a temporary directory");
    dir = pattern;
    save = SaveStore::Open(dir + "/save.db");
    world.Provide<SaveStore>(save.get());
    world.RegisterScene("GameMain", [](World& w) {
      w.Build("DataManager", nullptr, [](Node& n) { n.Add<DataManager>().levelTeam = 1; });
    });
    world.LoadScene("GameMain");
    dm = DataManager::Instance;
    FillFullState(*dm);
  }
  ~Game() {
    world.Shutdown();
    save.reset();
    std::filesystem::remove_all(dir);
  }

  std::string dir;
  std::unique_ptr<SaveStore> save;
  World world;
  DataManager* dm = nullptr;
};

// Changes what play changes between two saves: the silver and one bag item.
void Change(DataManager& dm, int i) {
  dm.Player().money += 1;
  (*dm.listInventory)[i % 130]->level = 1 + i % 50;
}

std::vector<std::pair<std::string, std::string>> Entries(const DataManager& dm) {
  std::vector<std::pair<std::string, std::string>> e;
  for (const std::string& key : DataManager::SaveKeys()) e.emplace_back(key, KeyToText(dm, key));
  return e;
}

void BM_SaveChangedState(benchmark::State& state) {
  Game game;
  int i = 0;
  for (auto _ : state) {
    Change(*game.dm, i++);
    game.dm->Save();
  }
  state.counters["bytes"] = static_cast<double>(game.save->Get("listInventory").value_or("").size() +
                                                game.save->Get("listTeam").value_or("").size() +
                                                game.save->Get("list军团").value_or("").size());
}

// The same bytes again: what a save of an unchanged state would cost if it were written.
void BM_SaveIdenticalBytes(benchmark::State& state) {
  Game game;
  const auto entries = Entries(*game.dm);
  for (auto _ : state) {
    auto copy = Entries(*game.dm);
    benchmark::DoNotOptimize(copy);
    game.save->WriteAll(entries);
  }
}

// An unchanged state at a save point: the lists are written out and compared, nothing more.
void BM_SaveUnchangedState(benchmark::State& state) {
  Game game;
  game.dm->Save();
  for (auto _ : state) game.dm->Save();
}

// Changed states saved at the end of frames: times what the frame pays (the texts and the
// hand-over); the write itself, on the writer thread, is waited for outside the timing.
void TimeSavePoints(benchmark::State& state, Game& game, SaveWriter& writer) {
  int i = 0;
  for (auto _ : state) {
    Change(*game.dm, i++);
    auto start = std::chrono::steady_clock::now();
    game.dm->StartSave();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.PauseTiming();
    writer.Wait();
    state.ResumeTiming();
  }
}

// A changed state at the end of a frame, with the writer thread the game runs: what the
// frame pays (the texts and the hand-over); the write itself overlaps the next frames.
void BM_SaveSoonMainThread(benchmark::State& state) {
  Game game;
  SaveWriter writer(*game.save);
  game.world.Provide<SaveWriter>(&writer);
  TimeSavePoints(state, game, writer);
  game.world.Provide<SaveWriter>(nullptr);
}

// A battle fought with a full bag: state.range(0) chests of every kind and grade wait for room,
// and each save point (a changed state) keeps them. The reference writes them out one by one, as each save point did
// before what waits was gathered into one pile per kind and grade.
Ref<DataGoods> WonChest(int i) {
  static const char* kinds[] = {"剑", "刀", "斧", "枪", "弓", "腰带", "盔甲", "护手", "头盔", "戒指", "靴子", "项链", "盾牌"};
  return std::make_shared<DataGoods>("宝箱", kinds[i % 13], true, 1, "宝箱" + std::to_string(i % 5), i % 5);
}

void BM_SavePointWithWaitingLoot(benchmark::State& state) {
  Game game;
  auto file = PrefStore::Open(game.dir + "/prefs.db");
  GamePrefs prefs(*file);
  prefs.TakeOver(*game.save);
  game.world.Provide<PrefStore>(&prefs);
  game.world.Provide<GamePrefs>(&prefs);
  game.dm->onSavePoint.push_back([](DataManager& d) { inventory::KeepPendingLoot(d); });  // as the game's screen
  SaveWriter writer(*game.save);
  game.world.Provide<SaveWriter>(&writer);
  for (int n = 0; n < state.range(0); ++n) game.dm->listDataGoods临时->push_back(WonChest(n));
  TimeSavePoints(state, game, writer);
  state.counters["piles"] = static_cast<double>(game.dm->listDataGoods临时->size());
  game.world.Provide<SaveWriter>(nullptr);
  game.world.Provide<GamePrefs>(nullptr);
  game.world.Provide<PrefStore>(nullptr);
}

void BM_WaitingLootOneByOneReference(benchmark::State& state) {
  auto loot = MakeList<DataGoods>();
  for (int n = 0; n < state.range(0); ++n) loot->push_back(WonChest(n));
  for (auto _ : state) benchmark::DoNotOptimize(GoodsListToText(loot));
}

void BM_LoadFullState(benchmark::State& state) {
  Game game;
  game.dm->Save();
  for (auto _ : state) game.dm->InitDataSave();
  if (game.dm->listTeam->size() != 5 || !(*game.dm->listInventory)[129]) state.SkipWithError("the state did not load");
}

// The reference for the load: the same six texts read from the file and parsed by a general
// JSON library into its tree, which is not yet records.
void BM_LoadTreeReference(benchmark::State& state) {
  Game game;
  game.dm->Save();
  for (auto _ : state)
    for (const std::string& key : DataManager::SaveKeys())
      benchmark::DoNotOptimize(nlohmann::json::parse(game.save->Get(key).value_or("null")));
}

BENCHMARK(BM_SaveChangedState)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveIdenticalBytes)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveUnchangedState)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveSoonMainThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_SavePointWithWaitingLoot)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_WaitingLootOneByOneReference)->Arg(50000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadFullState)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadTreeReference)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
