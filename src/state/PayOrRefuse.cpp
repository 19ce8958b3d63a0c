/*
 * Forwards payments, refusals and tips to the GameManager instance and interface sounds to the
 * AudioManager one, looking the instance up on each call, so no state is held here.
 */
#include "state/PayOrRefuse.h"

#include "state/AudioManager.h"
#include "state/GameManager.h"

namespace pay {

// The instance is tested first: without one the result is false, so the caller takes its unpaid
// path.
bool Money(int price) { return GameManager::Instance && GameManager::Instance->TrySpendMoney(price); }
bool Gem(int price) { return GameManager::Instance && GameManager::Instance->TrySpendGem(price); }
void Refuse(const std::string& tip) {
  if (GameManager::Instance) GameManager::Instance->Refuse(tip);
}
void Tip(const std::string& text) {
  if (GameManager::Instance) GameManager::Instance->TipsText(text);
}

}  // namespace pay

namespace sound {

void Click() {
  if (AudioManager::Instance) AudioManager::Instance->UI_Click();
}
void Error() {
  if (AudioManager::Instance) AudioManager::Instance->UI_Error();
}
void LevelUp() {
  if (AudioManager::Instance) AudioManager::Instance->UI_角色升级();
}
void Equip() {
  if (AudioManager::Instance) AudioManager::Instance->UI_Equip();
}
void EquipChange() {
  if (AudioManager::Instance) AudioManager::Instance->UI_Equip变化();
}

}  // namespace sound
