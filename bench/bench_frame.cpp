// The cost of one headless frame of the main screen: every component's frame, the layout
// pass a window would draw from, with a roster of five generals and nine legions.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "BenchGame.h"
#include "app/GameApp.h"
#include "roster/RecruitRules.h"
#include "state/DataManager.h"

namespace {

void BM_MainScreenFrame(benchmark::State& state) {
  GameOptions o = MainScreenBenchOptions("frame");
  GameApp app(o);
  if (!app.Start()) {
    state.SkipWithError("the game did not start");
    return;
  }
  DataManager& dm = *DataManager::Instance;
  for (const GeneralKind& g : app.content().generals) dm.listTeam->push_back(NewGeneral(g.name));
  for (const auto& t : *dm.list军团Data) dm.list军团->push_back(NewLegion(*t));
  app.world().LoadScene("GameMain");  // the pages come up with the roster in them
  app.Step();
  app.Step();
  for (auto _ : state) {
    app.Step();
    app.ui().Layout();
  }
  app.Quit();
  std::filesystem::remove_all(o.dataDir);
}
BENCHMARK(BM_MainScreenFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
