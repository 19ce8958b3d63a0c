// legions: the game. Windowed by default; --headless runs the same game without a window.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <iostream>

#include "app/BalanceSim.h"
#include "app/FightFloorRun.h"
#include "app/GameApp.h"
#include "platform/scene/Graphics.h"

// Parses into GameOptions where a value can go straight through, and into locals where it needs a
// check or picks a mode. Bad values return 2 before any game code starts. After the checks the
// first mode that was asked for runs: the simulation, then the single floor fight, then the game
// itself.
int main(int argc, char** argv) {
  GameOptions options;
  CLI::App cli{"Legions: a Three-Kingdoms tower RPG.\n"
               "Exit codes: 0 ok, 1 a script failed or the window could not open, 2 bad options or config, 3 already running on that data folder."};
  cli.set_version_flag("--version", "legions 0.1");
  float step = 0.0f;
  cli.add_flag("--headless", options.headless, "Run without a window, with a fixed frame step");
  cli.add_option("--data-dir", options.dataDir,
                 "Folder of the save and preference stores (default $XDG_DATA_HOME/legions or ~/.local/share/legions)")
      ->type_name("DIR");
  cli.add_option("--config", options.configPath, "Configuration file (default config/game.toml)")->type_name("FILE");
  std::string seedText;
  // The option pointers are kept because count() tells an option that was given from a variable
  // still at its default.
  auto* seedOpt = cli.add_option("--seed", seedText, "Seed of the random source (default: from the clock)")->type_name("N");
  cli.add_option("--frames", options.frames, "Stop after N frames")->type_name("N");
  cli.add_option("--script", options.scriptPath, "Run an automation script, then quit (see docs/automation.md)")
      ->type_name("FILE");
  int fightFloor = 0;
  auto* fightOpt = cli.add_option("--fight-floor", fightFloor,
                                  "Fight floor N of the tower headless with the saved formation, print one summary line, quit")
                       ->type_name("N");
  bool fightStats = false;
  cli.add_flag("--stats", fightStats,
               "With --fight-floor: a second line with the damage, heals, kills, dodges and blocks of each general, "
               "legion and the enemies, as JSON");
  std::string graphics;
  auto* graphicsOpt = cli.add_option("--graphics", graphics,
                                     "Graphics preset of this run: low, medium, high or auto (default: the one chosen in the settings)")
                          ->type_name("QUALITY");
  cli.add_option("--trial-battle", options.trialBattleFloor,
                 "Developer: make the formation in --data-dir five level-100 generals with their legions and open floor N")
      ->type_name("N");
  cli.add_option("--frame-stats", options.frameStatsPath,
                 "Developer: append a line each second: seconds, frames drawn, processor seconds of the process and of the main thread")
      ->type_name("FILE");
  std::string simulate, simulateOut;
  double simulateHours = 1.0;
  auto* simulateOpt = cli.add_option("--simulate", simulate,
                                     "Play a new game headless by a policy of player choices (list: name them) and write "
                                     "--out DIR/progress.csv and progress.png")
                          ->type_name("POLICY");
  cli.add_option("--hours", simulateHours, "With --simulate: hours of play time (default 1)")->type_name("H");
  cli.add_option("--out", simulateOut, "With --simulate: the folder for progress.csv and progress.png")->type_name("DIR");
  auto* stepOpt = cli.add_option("--step", step, "Frame time of headless runs and scripts, in seconds (default 1/60)")
                      ->type_name("SECONDS");

  // The order of the handlers matters: CLI11 derives its help and version signals from ParseError,
  // so catching that first would turn --help into a failure with code 2. For those two, cli.exit
  // prints the text and gives 0.
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "legions: " << e.what() << "\n" << "Run legions --help for the options.\n";
    return 2;
  }
  if (seedOpt->count()) {
    // Read here rather than by the option parser, which would wrap "-1" around to a huge seed.
    std::uint64_t seed = 0;
    auto r = std::from_chars(seedText.data(), seedText.data() + seedText.size(), seed);
    // from_chars takes no minus sign for an unsigned type and stops at the first character it
    // cannot use, so the end pointer must be checked as well: "12x" parses as 12 but leaves the x.
    // A number above the 64-bit range comes back as an error in r.ec.
    if (seedText.empty() || r.ec != std::errc() || r.ptr != seedText.data() + seedText.size()) {
      std::cerr << "legions: --seed must be a whole number from 0 to 18446744073709551615, not " << seedText << "\n";
      return 2;
    }
    options.seed = seed;
  }
  // The field may hold -1 only when the option was not given; a typed --frames -1 is refused like
  // any other negative number.
  if (options.frames < -1 || (options.frames == -1 && cli.count("--frames"))) {
    std::cerr << "legions: --frames must be 0 or more, not " << options.frames << "\n";
    return 2;
  }
  if (stepOpt->count()) {
    // Written as a negated range so that NaN, which fails every comparison, is refused too. 1
    // passes, 0 does not.
    if (!(step > 0.0f && step <= 1.0f) || !std::isfinite(step)) {
      std::cerr << "legions: --step must be a number of seconds above 0 and at most 1, not " << step << "\n";
      return 2;
    }
    options.fixedStep = step;
  }

  if (graphicsOpt->count()) {
    if (graphics != "auto" && !ParseQuality(graphics)) {
      std::cerr << "legions: --graphics must be low, medium, high or auto, not " << graphics << "\n";
      return 2;
    }
    // Set only when the option was given, so other runs keep the field's default. "auto" is valid
    // here though ParseQuality is not asked about it, and goes on as an empty string.
    options.graphics = graphics == "auto" ? std::string() : graphics;
  }
  if (cli.count("--trial-battle")) {
    if (options.trialBattleFloor < 1) {
      std::cerr << "legions: --trial-battle must be a floor of 1 or more, not " << options.trialBattleFloor << "\n";
      return 2;
    }
    // It replaces the formation: never on a player's own save by accident.
    if (options.dataDir.empty()) {
      std::cerr << "legions: --trial-battle replaces the formation of the save; name the folder with --data-dir\n";
      return 2;
    }
  }

  // fightFloor starts at 0, which would fail this check, so it applies only when the option was
  // given.
  if (fightOpt->count() && fightFloor < 1) {
    std::cerr << "legions: --fight-floor must be a floor of 1 or more, not " << fightFloor << "\n";
    return 2;
  }

  // Comes before the floor fight, so with both options given the simulation wins and --fight-floor
  // is only checked.
  if (simulateOpt->count()) {
    // Answered before --out is required, since listing the policies writes no files.
    if (simulate == "list") {
      for (const BalancePolicy& p : BalancePolicies()) std::cout << p.name << "\t" << p.about << "\n";
      return 0;
    }
    if (simulateOut.empty()) {
      std::cerr << "legions: --simulate needs --out DIR\n";
      return 2;
    }
    GameApp::InstallSignalHandlers();
    // Without --seed the simulation uses seed 1, so repeated runs start from the same seed.
    return RunBalanceSimulation(options, simulate, simulateHours, options.seed.value_or(1), simulateOut, std::cout, std::cerr);
  }

  GameApp::InstallSignalHandlers();
  if (fightOpt->count()) {
    // An exception ends the run with a message and code 1 instead of terminating the process.
    try {
      return RunFightFloor(std::move(options), fightFloor, fightStats);
    } catch (const std::exception& e) {
      std::cerr << "legions: the game stopped on an internal error: " << e.what() << "\n";
      return 1;
    }
  }
  try {
    // Built inside the try, so an exception from the constructor is reported the same way as one
    // from Run.
    GameApp app(std::move(options));
    return app.Run();
  } catch (const std::exception& e) {
    std::cerr << "legions: the game stopped on an internal error: " << e.what() << "\n";
    return 1;
  }
}
