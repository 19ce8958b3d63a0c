// Feeds arbitrary text to the reading of the game's config (checked against every declared
// key), of the server's and of the content file (the first byte picks which). Bad text is
// a config error with a message, never an abort, also for a table header cut short; content
// that passes its checks builds the catalogue, the pictures and a general's totals without
// a fault, since the game would go on to do just that.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ServerConfig.h"
#include "app/ConfigKeys.h"
#include "platform/config/Config.h"
#include "platform/ui/Sprites.h"
#include "roster/AttributeRules.h"
#include "roster/RecruitRules.h"
#include "screens/Screens.h"
#include "state/Catalogue.h"
#include "state/Content.h"
#include "state/DataManager.h"

namespace {

void ReadContent(const std::string& text) {
  std::vector<std::string> problems;
  const Content content = Content::FromString(text, "content.toml", problems);
  for (const std::string& p : problems)
    if (p.rfind("content.toml", 0) != 0) std::abort();  // every message names the file
  if (!problems.empty()) return;
  DataManager dm;
  BuildCatalogue(dm, nullptr, content, true);
  Sprites sprites;
  GenerateSprites(sprites, content);
  content.ModelNames();
  for (const GeneralKind& kind : content.generals) {
    Ref<DataCha> g = NewGeneral(kind.name);
    g->level = 60;
    if (!dm.listEquip_S->empty()) (*g->listEquip)[1] = dm.listEquip_S->front();
    ComputeGeneralTotals(content, *g);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 3) == 2) {
    ReadContent(text);
    return 0;
  }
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
