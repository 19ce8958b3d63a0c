/*
 * Stateless rules for paging through a roster, looking up its records, pairing a general with a
 * legion and filling the formation. The last two write to the records passed in; redrawing and
 * telling listeners is left to the caller.
 */
#include "roster/RosterRules.h"

int PageIndex(int current, int count, const std::string& direction) {
  if (count <= 0) return 0;
  // An index out of range counts as the edge: with 3 records, left from 0 or from a stale 7 gives
  // 2.
  if (direction == "left") return current <= 0 || current > count - 1 ? count - 1 : current - 1;
  return current >= count - 1 || current < 0 ? 0 : current + 1;
}

DataCha* RosterAt(const ListRef<DataCha>& roster, int index) {
  if (!roster || index < 0 || index >= static_cast<int>(roster->size())) return nullptr;
  return (*roster)[index].get();
}

void HandLegionTo(DataCha& general, DataCha& legion, List<DataCha>& legions) {
  // Freeing comes before claiming, so handing a general the legion it already leads still ends
  // with isChose true.
  if (general.is军团) {
    for (auto& l : legions) {
      if (l && l->name == general.name军团) {
        l->isChose = false;
        break;
      }
    }
  }
  legion.isChose = true;
  general.is军团 = true;
  general.name军团 = legion.name;
}

int LegionSize(int level) { return level / 10 + 10; }

std::string CurrentLegionText(const DataCha& g) {
  if (!g.is军团) return "当前军团:暂无";
  return "当前军团:" + g.name军团.value_or("");
}

std::string LegionSizeText(const DataCha& g) {
  if (!g.is军团) return "军团数量: 0";
  return "军团数量:" + std::to_string(LegionSize(g.level));
}

// Slot 7 is column 2, so x is 0, and its row gives z -3.
int FormationX(int slot) { return (slot % 5) * 11 - 22; }
int FormationZ(int slot) { return slot < 5 ? 0 : slot < 10 ? -3 : -6; }

bool PlaceInFormation(DataCha& general, std::vector<OptStr>& formation, int slot) {
  if (slot < 0 || slot >= static_cast<int>(formation.size())) return false;
  general.is布阵 = true;
  general.x = FormationX(slot);
  general.z = FormationZ(slot);
  formation[slot] = general.name;
  return true;
}
