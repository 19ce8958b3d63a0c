#include "shell/UnlockCtl.h"

#include "platform/core/Node.h"
#include "state/DataManager.h"

bool UnlockCtl::ShouldOpen() const {
  const DataManager& dm = *DataManager::Instance;
  if (type == "魔塔" || type == "布阵" || type == "队伍") return !dm.listTeam->empty();
  if (type == "军团") return !dm.list军团->empty();
  return dm.Player().levelTeam >= unlockLevel;
}

void UnlockCtl::OnShow() {
  if (ShouldOpen()) node().SetActive(false);
}
