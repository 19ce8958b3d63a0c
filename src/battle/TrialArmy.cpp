/*
 * Fills the data owner with a fixed roster, then separately hands it a floor to fight. The three
 * lists are replaced before the content is checked, so without content the roster and legions end
 * up empty and no slot is filled.
 */
#include "battle/TrialArmy.h"

#include <algorithm>

#include "roster/AttributeRules.h"
#include "roster/RecruitRules.h"
#include "roster/RosterRules.h"
#include "state/Catalogue.h"
#include "state/Content.h"
#include "state/DataManager.h"

void DeployTrialArmy(DataManager& dm, const TrialArmy& army) {
  dm.listTeam = MakeList<DataCha>();
  dm.list军团 = MakeList<DataCha>();
  dm.list布阵 = std::make_shared<StrList>(kFormationSlots);
  if (!dm.content) return;
  const auto& names = dm.content->generals;
  // Capped by the names available: asking for 5 with 3 in the content gives 3, and 0 or less gives
  // none.
  const int n = std::min<int>(army.generals, static_cast<int>(names.size()));
  for (int i = 0; i < n; ++i) {
    Ref<DataCha> g = NewGeneral(names[static_cast<std::size_t>(i)].name);
    g->level = army.level;
    if (army.legions) {
      if (Ref<DataCha> tmpl = LegionTemplate(dm, i)) {
        Ref<DataCha> legion = NewLegion(*tmpl);
        legion->level = army.level;
        ComputeLegionTotals(*legion);
        dm.list军团->push_back(legion);
        HandLegionTo(*g, *legion, *dm.list军团);
      }
    }
    ComputeGeneralTotals(*dm.content, *g);
    PlaceInFormation(*g, *dm.list布阵, i);
    dm.listTeam->push_back(g);
  }
}

void HandOverFloor(DataManager& dm, int floor) {
  dm.type征途魔塔 = "魔塔";
  dm.层数 = floor;
  dm.camera跟随哪个武将.reset();
}
