// The bag's rules: placing goods, stacking, and making fresh equipment from the catalogue.
//
// The bag is a list of fixed length whose entries are records or empty; entry i is shown by
// slot i of the grid. Nothing here inserts or removes entries, and an entry holds the record
// it was given, never a copy. Every add is all or nothing: goods that do not fit entirely
// leave the bag exactly as it was, so nothing is ever lost to a full bag.
#pragma once

#include <string>
#include <vector>

#include "state/Records.h"

class DataManager;

namespace inventory {

inline constexpr int kStackLimit = 99;          // goods in one entry
inline constexpr int kExtraAttributePlaces = 7;  // enchant places of every created piece
inline constexpr int kGrades = 5;               // D, C, B, A, S

// The lowest empty entry, or -1.
int FirstEmpty(const List<DataGoods>& bag);
// The entry that goods would merge into: the lowest one holding a stackable record of the
// same name with room left (amount at most 98); a chest must also yield the same kind.
// -1 when goods do not stack or nothing matches.
int MatchingStack(const List<DataGoods>& bag, const DataGoods& goods);

struct Placement {
  bool stored = false;
  std::vector<int> changed;  // entries whose slots need a redraw
};

// Whether AddWithStacking would store all of goods.
bool HasRoomFor(const List<DataGoods>& bag, const DataGoods& goods);
// Adds with stacking: merges into the first matching stack up to 99 and places what is left
// over in the first empty entry (a remainder never merges into a second stack). When the
// rest finds no empty entry nothing changes, the merge included.
Placement AddWithStacking(List<DataGoods>& bag, const Ref<DataGoods>& goods);
// Puts goods into the first empty entry without merging; nothing changes when there is none.
Placement Place(List<DataGoods>& bag, const Ref<DataGoods>& goods);

// Moves pending goods into the bag in list order, each with stacking; what does not fit
// stays pending, in its order. A waiting pile of more than 99 goes in as stacks of 99 as far
// as there is room. Returns the entries that changed.
std::vector<int> MovePending(List<DataGoods>& bag, List<DataGoods>& pending);
// Gathers what waits for room into one pile per kind of goods (stackable goods of one name,
// chests also of one kind), amounts added, in the order each kind first came; goods that do
// not stack stay as they are. However many chests a battle drops with the bag full, what
// waits is at most one pile per chest kind and grade, and not one of them is lost.
void StackWaiting(List<DataGoods>& pending);
// The same on the data owner's bag and pending list (the save point and the main screen).
std::vector<int> MovePendingIntoBag(DataManager& dm);
// A save point's part: moves the pending loot into the bag, and gathers what finds no room
// into piles (StackWaiting). Returns the entries that changed.
std::vector<int> KeepPendingLoot(DataManager& dm);

// A fresh piece of equipment from a catalogue template: the template's values, seven empty
// enchant places, and for a weapon its speed, range and special.
Ref<DataGoods> CreateNewEquip(const DataGoods& templ);
// A chest of a kind and grade (0..4): named "宝箱" and the grade digit, stackable, one.
Ref<DataGoods> MakeChest(const std::string& kind, int 品阶);

// Item kinds and categories.
bool IsChest(const DataGoods& g);
bool IsSkill(const DataGoods& g);
bool IsWeapon(const DataGoods& g);
bool IsShield(const DataGoods& g);
// An index 0..4 for tables and pictures; a damaged record's grade or quality is held there.
int GradeIndex(int value);

}  // namespace inventory
