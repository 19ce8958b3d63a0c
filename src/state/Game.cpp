#include "state/Game.h"

#include "platform/core/World.h"
#include "state/AudioManager.h"
#include "state/Content.h"
#include "state/GameManager.h"

namespace game {

namespace {
DataManager* Data() { return DataManager::Instance; }
template <class T>
T* At(const ListRef<T>& list, int index) {
  if (!list || index < 0 || index >= static_cast<int>(list->size())) return nullptr;
  return (*list)[index].get();
}
}  // namespace

ListRef<DataCha> Generals() { return Data() ? Data()->listTeam : nullptr; }
ListRef<DataCha> Legions() { return Data() ? Data()->list军团 : nullptr; }
ListRef<DataGoods> Bag() { return Data() ? Data()->listInventory : nullptr; }
DataCha* GeneralAt(int index) { return At(Generals(), index); }
DataCha* LegionAt(int index) { return At(Legions(), index); }
DataGoods* ItemAt(const ListRef<DataGoods>& list, int index) { return At(list, index); }
DataPlayer& Player() { return Data()->Player(); }
const Content& GameContent() {
  static const Content none;
  return Data() && Data()->content ? *Data()->content : none;
}

DataCha* WearerOf(const ListRef<DataGoods>& list) {
  if (!list) return nullptr;
  for (const ListRef<DataCha>& roster : {Generals(), Legions()})
    if (roster)
      for (const auto& c : *roster)
        if (c && (c->listEquip == list || c->listSkill == list)) return c.get();
  return nullptr;
}

bool SpendMoney(int price) { return GameManager::Instance && GameManager::Instance->TrySpendMoney(price); }
bool SpendGem(int price) { return GameManager::Instance && GameManager::Instance->TrySpendGem(price); }
void Refuse(const std::string& tip) {
  if (GameManager::Instance) GameManager::Instance->Refuse(tip);
}
void Tip(const std::string& text) {
  if (GameManager::Instance) GameManager::Instance->TipsText(text);
}

namespace {
template <class Play>
void Sound(Play play) {
  if (AudioManager::Instance) (AudioManager::Instance->*play)();
}
}  // namespace

void Click() { Sound(&AudioManager::UI_Click); }
void ErrorSound() { Sound(&AudioManager::UI_Error); }
void LevelUpSound() { Sound(&AudioManager::UI_角色升级); }
void EquipSound() { Sound(&AudioManager::UI_Equip); }
void ChangedSound() { Sound(&AudioManager::UI_Equip变化); }

void Send(const Notice& notice) {
  if (Data()) Data()->notices.Send(notice);
}
void Listen(Change what, const Component& owner, Notices::Listener listener) {
  // Through the world: pages are built before the data owner of the first screen is created.
  if (auto* notices = owner.world().Service<Notices>()) notices->Listen(what, owner, std::move(listener));
}

}  // namespace game
