// Which builder makes the page behind each tab. Pages of features still to come are absent.
#include <map>

#include "screens/MainScreen.h"

void Build招募Page(Node& page, MainScreen& screen);
void Build队伍Page(Node& page, MainScreen& screen);
void Build军团Page(Node& page, MainScreen& screen);
void Build排行榜Page(Node& page, MainScreen& screen);
void Build魔塔Page(Node& page, MainScreen& screen);
void Build布阵Page(Node& page, MainScreen& screen);
void Build背包Page(Node& page, MainScreen& screen);
void BuildVipPage(Node& page, MainScreen& screen);
void Build福利Page(Node& page, MainScreen& screen);

PageBuilder PageFor(const std::string& tabName) {
  static const std::map<std::string, PageBuilder> builders = {
      {"魔塔", Build魔塔Page},
      {"布阵", Build布阵Page},
      {"队伍", Build队伍Page},
      {"军团", Build军团Page},
      {"招募", Build招募Page},
      {"背包", Build背包Page},
      {"VIP", BuildVipPage},
      {"福利", Build福利Page},
      {"排行榜", Build排行榜Page},
  };
  auto it = builders.find(tabName);
  return it == builders.end() ? nullptr : it->second;
}
