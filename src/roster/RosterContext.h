// What the roster panels reach on the main screen: the rosters, the player, the coordinator's
// payments and tips, and the interface sounds. The rosters are read afresh on every use,
// because a reload of the state replaces the list objects.
#pragma once

#include <string>

#include "platform/core/Node.h"
#include "platform/ui/Widgets.h"
#include "roster/RosterRules.h"
#include "state/DataManager.h"
#include "state/GameManager.h"
#include "state/PayOrRefuse.h"

namespace roster {

inline ListRef<DataCha> Generals() { return DataManager::Instance ? DataManager::Instance->listTeam : nullptr; }
inline ListRef<DataCha> Legions() { return DataManager::Instance ? DataManager::Instance->list军团 : nullptr; }
inline bool Empty(const ListRef<DataCha>& roster) { return !roster || roster->empty(); }
inline DataCha* GeneralAt(int index) { return RosterAt(Generals(), index); }
inline DataCha* LegionAt(int index) { return RosterAt(Legions(), index); }
inline DataPlayer& Player() { return DataManager::Instance->Player(); }

inline void Refuse(const std::string& tip) { pay::Refuse(tip); }
// Pays or refuses with the coordinator's tip and error sound.
inline bool SpendMoney(int price) { return pay::Money(price); }
inline bool SpendGem(int price) { return pay::Gem(price); }

inline void Click() { sound::Click(); }
inline void LevelUpSound() { sound::LevelUp(); }

inline void SetText(Text* t, const std::string& s) {
  if (t) t->text = s;
}
inline void SetActive(Node* n, bool on) {
  if (n && n->activeSelf() != on) n->SetActive(on);
}

}  // namespace roster
