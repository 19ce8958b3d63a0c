#include "app/FightFloorRun.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <iostream>

#include "battle/BattleRun.h"
#include "battle/TrialArmy.h"
#include "platform/core/World.h"
#include "state/DataManager.h"

int RunFightFloor(GameOptions options, int floor) {
  // The summary is the one line on stdout; the log goes to stderr.
  spdlog::set_default_logger(spdlog::stderr_color_mt("fight-floor"));
  options.headless = true;
  options.firstScene = "GameMain";
  options.scriptPath.clear();
  GameApp app(std::move(options));
  if (!app.Start()) return app.StartFailure();
  app.Step();  // the main screen's first frame recomputes every unit's totals
  // The tower page refuses an empty formation; a fight with nobody in it would read as a
  // victory in the summary.
  bool anyDeployed = false;
  for (const auto& g : *DataManager::Instance->listTeam) anyDeployed = anyDeployed || (g && g->is布阵);
  if (!anyDeployed) {
    std::cerr << "legions: --fight-floor: no general is placed on the formation of the saves in "
              << app.dataDir() << "\n";
    app.Quit();
    return 2;
  }
  HandOverFloor(*DataManager::Instance, floor);
  app.world().LoadScene("BattleField");
  const FloorOutcome o = FightFloor(app.world(), app.world().DeltaTime() > 0 ? app.world().DeltaTime() : 1.0f / 60.0f, 600.0);
  std::cout << SummaryLine(o) << std::endl;
  app.Quit();
  return o.decided ? 0 : 1;
}
