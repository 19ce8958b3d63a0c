// Feeds arbitrary text to the reading of the game's config (checked against every declared
// key) and of the server's (the first byte picks which). Bad text is a config error with a
// message, never an abort, also for a table header cut short.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ServerConfig.h"
#include "app/ConfigKeys.h"
#include "platform/config/Config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    lb::ServerSettings settings;
    const std::vector<std::string> problems = lb::ReadSettingsText(text, settings);
    for (const std::string& p : problems)
      if (p.empty()) std::abort();
    if (problems.empty()) lb::CheckSettings(settings);
    return 0;
  }
  Config config = Config::FromString(text);
  if (!config.error().empty()) {
    if (config.Has("new_game.money")) std::abort();  // a text that does not read holds nothing
    return 0;
  }
  config.Check(GameConfigKeys());
  config.GetInt("new_game.money", 0);
  config.GetString("leaderboard.host", "");
  config.GetBool("window.vsync", true);
  return 0;
}
