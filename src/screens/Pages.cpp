// Which builder makes the page behind each tab. Pages of features still to come are absent.
#include <map>

#include "screens/Pages.h"

#include "battle/TowerPages.h"
#include "inventory/InventoryPage.h"
#include "leaderboard/LeaderboardPage.h"
#include "rewards/FuLiPage.h"
#include "rewards/VipPage.h"
#include "roster/LegionPage.h"
#include "roster/RecruitPage.h"
#include "roster/TeamPage.h"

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
