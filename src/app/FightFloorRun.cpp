#include "app/FightFloorRun.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <iostream>

#include "battle/BattleRun.h"
#include "battle/TrialArmy.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "state/DataManager.h"

int RunFightFloor(GameOptions options, int floor, bool stats) {
  // The summary is the one line on stdout (two with the statistics); the log goes to stderr.
  spdlog::set_default_logger(spdlog::stderr_color_mt("fight-floor"));
  options.headless = true;
  options.firstScene = "GameMain";
  options.scriptPath.clear();
  const float step = options.fixedStep.value_or(kFightStep);
  GameApp app(std::move(options));
  if (!app.Start()) return app.StartFailure();
  app.Step();  // the main screen's first frame recomputes every unit's totals
  DataManager& dm = *DataManager::Instance;
  // The tower page refuses an empty formation; a fight with nobody in it would read as a
  // victory in the summary.
  bool anyDeployed = false;
  for (const auto& g : *dm.listTeam) anyDeployed = anyDeployed || (g && g->is布阵);
  if (!anyDeployed) {
    std::cerr << "legions: --fight-floor: no general is placed on the formation of the saves in "
              << app.dataDir() << "\n";
    app.Quit();
    return 2;
  }
  HandOverFloor(dm, floor);
  // The same battle as the window's, in a world of its own, paying into the data owner's
  // records, which the quit below saves.
  const FloorOutcome o = FightAlone(HandOverOf(dm), Random::NextSeed(), kFightCapSeconds, nullptr, step);
  std::cout << SummaryLine(o) << "\n";
  if (stats) std::cout << StatsJson(o.stats) << "\n";
  std::cout.flush();
  app.Quit();
  return o.decided ? 0 : 1;
}
