// The hand-over the tower page would make for a trial army on a floor, as a snapshot of a
// data owner that lives only for the test, made of the shipped content.
#pragma once

#include "battle/BattleContext.h"
#include "battle/TrialArmy.h"
#include "state/Catalogue.h"
#include "state/DataManager.h"
#include "support/ShippedContent.h"

inline BattleRecords TrialRecords(DataManager& dm, const TrialArmy& army, int floor) {
  dm.content = &ShippedContent();
  BuildCatalogue(dm, nullptr, *dm.content);
  dm.listPlayer->push_back(std::make_shared<DataPlayer>());
  DeployTrialArmy(dm, army);
  dm.Player().moTa最高层 = floor;
  HandOverFloor(dm, floor);
  return Snapshot(HandOverOf(dm));
}
