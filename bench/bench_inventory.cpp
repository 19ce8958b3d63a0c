// The bag's heavy moments, each well under a 16 ms frame: the developer key's 499 chests and
// three books going into an empty bag with the grid's redraw, and the filter over a full bag.
// Beside each, a plain reference in the same process: a frame of the main screen.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "BenchGame.h"
#include "app/GameApp.h"
#include "inventory/InventoryContainer.h"
#include "inventory/InventoryManager.h"
#include "inventory/InventoryRules.h"
#include "inventory/InventoryScreen.h"
#include "state/Catalogue.h"
#include "state/DataManager.h"

namespace {

struct Game {
  GameOptions options = MainScreenBenchOptions("inventory");
  GameApp app{options};
  bool ok = false;
  Game() {
    ok = app.Start();
    if (ok) {
      app.Step();
      app.Step();
    }
  }
  ~Game() {
    app.Quit();
    std::filesystem::remove_all(options.dataDir);
  }
};

void EmptyBag() {
  for (auto& e : *DataManager::Instance->listInventory) e = nullptr;
}

void BM_DebugKeyIntoEmptyBagWithRedraw(benchmark::State& state) {
  Game g;
  if (!g.ok) return state.SkipWithError("the game did not start");
  InventoryManager& im = *InventoryManager::Instance;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyBag();
    state.ResumeTiming();
    im.调试物品();
    im.container->RefreshAll();
  }
}
BENCHMARK(BM_DebugKeyIntoEmptyBagWithRedraw)->Unit(benchmark::kMicrosecond);

void BM_FilterOverAFullBag(benchmark::State& state) {
  Game g;
  if (!g.ok) return state.SkipWithError("the game did not start");
  DataManager& dm = *DataManager::Instance;
  // 130 entries of every kind and grade: pieces, chests and books.
  int i = 0;
  for (auto& e : *dm.listInventory) {
    const int grade = i % 5;
    const std::string& kind = dm.listEquipType种类[i % 13];
    if (i % 10 == 9)
      e = (*dm.listSkill)[i % 3];
    else if (i % 3 == 0)
      e = inventory::MakeChest(kind, grade);
    else
      e = inventory::CreateNewEquip(*CatalogueEquip(dm, grade, kind));
    ++i;
  }
  InventoryScreen& screen = *InventoryManager::Instance->inventoryScreen;
  // 0: a type and a grade (a few shown); 1: a grade alone (a fifth of the bag redrawn).
  if (state.range(0) == 0) screen.currentType = "武器";
  screen.currentLevel = 2;
  for (auto _ : state) screen.Screen逻辑();
}
BENCHMARK(BM_FilterOverAFullBag)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReferenceMainScreenFrame(benchmark::State& state) {
  Game g;
  if (!g.ok) return state.SkipWithError("the game did not start");
  for (auto _ : state) g.app.Step();
}
BENCHMARK(BM_ReferenceMainScreenFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
