// A data folder that cannot be written (a read-only mount, another user's folder) still plays
// its saved game, and every screen says that progress cannot be saved.
#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <sstream>

#include "app/GameApp.h"
#include "app/Script.h"
#include "state/DataManager.h"
#include "state/StoreNotice.h"
#include "support/OrdinaryUser.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Both sessions below get the same data folder, seed and configuration, so the scene they open is
// the one option that differs.
GameOptions Options(const std::string& data, const char* scene) {
  GameOptions o;
  o.headless = true;
  o.dataDir = data;
  o.configPath = std::string(LEGIONS_TEST_DIR) + "/support/test-config.toml";
  o.seed = 1;
  o.firstScene = scene;
  return o;
}

TEST(ReadOnlyFolder, TheGameLoadsItsSaveAndSaysItCannotSave) {
  TempDir dir;
  const std::string data = dir.File("data");
  // The lambda answers with a return code, because an EXPECT that fails in a child process would
  // not fail this test. Code 1 means the first session did not start, 3 that the script did not
  // parse.
  const int code = InChildWithoutRoot(dir, [&] {
    {
      GameApp app(Options(data, "GameMain"));
      if (!app.Start()) return 1;
      app.Step(app.FixedStep());
      DataManager::Instance->Player().money = 4321;
      app.Quit();
    }
    for (const auto& f : fs::directory_iterator(data)) fs::permissions(f.path(), fs::perms::owner_read);
    // Replaces the folder's mode: execute still lets files inside be opened by name, while without
    // write none can be created, renamed or deleted.
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
    GameApp app(Options(data, "Start"));
    if (!app.Start()) return 2;
    app.Step(app.FixedStep());
    std::ostringstream out;
    ScriptRunner runner(app, out);
    std::string error;
    auto script = Script::Parse(std::string("expect StoreNotice.textNotice.text == \"") + StoreNotice::kCannotSave +
                                    "\"\nscene GameMain\nexpect state.listPlayer[0].money == 4321\n",
                                "read-only", error);
    if (!script) return 3;
    ScriptResult r = runner.Run(*script);
    if (!r.ok) {
      std::fprintf(stderr, "%s\n", r.message.c_str());
      return 4;
    }
    app.Quit();
    return 0;
  });
  // The folder needs its write permission back before the files in it can be deleted.
  fs::permissions(data, fs::perms::owner_all);
  EXPECT_EQ(code, 0) << "2: the game did not start; 4: it did not load or did not say so";
}

}  // namespace
