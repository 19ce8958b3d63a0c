/*
 * Thin forwarding layer between the pages and the three live owners: the data owner, the main
 * screen's coordinator and the audio owner. Each call looks its owner up again, so nothing here
 * holds on to a screen or a list that has since been replaced. Reads and writes of the records go
 * to the data owner, while spending and tips go to the coordinator. Gains need only the player
 * record, and change notices travel through the Notices object of the data owner.
 */
#include "state/Game.h"

#include "platform/core/World.h"
#include "platform/ui/Widgets.h"
#include "state/AudioManager.h"
#include "state/Catalogue.h"
#include "state/Content.h"
#include "state/GameManager.h"

namespace game {

namespace {
// Turns a position into a borrowed pointer; the list keeps the ownership, so the pointer must not
// outlive the record. In a list of 3, index 2 is the last that reads an entry, while -1 and 3 give
// nullptr.
template <class T>
T* At(const ListRef<T>& list, int index) {
  if (!list || index < 0 || index >= static_cast<int>(list->size())) return nullptr;
  return (*list)[index].get();
}
// Static because callers receive a reference, which must stay valid after the call returns.
const std::vector<std::string>& NoNames() {
  static const std::vector<std::string> none;
  return none;
}
}  // namespace

DataManager* Data() { return DataManager::Instance; }
bool LootWaiting() { return Data() && Data()->listDataGoods临时 && !Data()->listDataGoods临时->empty(); }
ListRef<DataCha> Generals() { return Data() ? Data()->listTeam : nullptr; }
ListRef<DataCha> Legions() { return Data() ? Data()->list军团 : nullptr; }
ListRef<DataGoods> Bag() { return Data() ? Data()->listInventory : nullptr; }
DataCha* GeneralAt(int index) { return At(Generals(), index); }
DataCha* LegionAt(int index) { return At(Legions(), index); }
DataGoods* ItemAt(const ListRef<DataGoods>& list, int index) { return At(list, index); }
// Dereferences the data owner, its list and the first entry without a check, so a caller that may
// run without them asks HasPlayer() first.
DataPlayer& Player() { return Data()->Player(); }
// Tests, in the order Player() dereferences them, the owner, the list, its first entry and the
// record in it. Reordering the tests would read through a null pointer.
bool HasPlayer() { return Data() && Data()->listPlayer && !Data()->listPlayer->empty() && (*Data()->listPlayer)[0]; }
ListRef<DataVip> VipRows() { return Data() ? Data()->listVip : nullptr; }
Ref<StrList> Formation() { return Data() ? Data()->list布阵 : nullptr; }
const Content& GameContent() {
  static const Content none;
  return Data() && Data()->content ? *Data()->content : none;
}

const std::vector<std::string>& GradeIcons() { return Data() ? Data()->listSpriteLevel : NoNames(); }
const std::vector<std::string>& AttributeNames() { return Data() ? Data()->listAttributeType : NoNames(); }
const std::string& AttributeName(int attributeIndex) {
  static const std::string none;
  // The leading :: picks the catalogue's function; inside this namespace the plain name finds only
  // the function being defined, which takes no data owner.
  return Data() ? ::AttributeName(*Data(), attributeIndex) : none;
}
const std::string* ItemIcon(const OptStr& itemName) { return Data() ? GoodsIcon(*Data(), itemName) : nullptr; }
Ref<DataGoods> EquipTemplate(int grade, const std::string& kind) {
  return Data() ? CatalogueEquip(*Data(), grade, kind) : nullptr;
}
Ref<DataGoods> SkillNamed(const std::string& name) { return Data() ? SkillByName(*Data(), name) : nullptr; }
Ref<DataGoods> AnySkill() { return Data() ? RandomSkill(*Data()) : nullptr; }
ListRef<DataCha> LegionTemplates() { return Data() ? Data()->list军团Data : nullptr; }

void SaveAgain() {
  if (Data()) Data()->SaveAgain();
}

void HandTowerFloor(int floor) {
  if (!Data()) return;
  Data()->type征途魔塔 = "魔塔";
  Data()->层数 = floor;
}
void HandTowerAgain() {
  // Leaves 层数 alone, so the floor stored by the last HandTowerFloor is fought again.
  if (Data()) Data()->type征途魔塔 = "魔塔";
}
void FollowInBattle(const OptStr& general) {
  if (Data()) Data()->camera跟随哪个武将 = general;
}

// Compares the list handles, not their contents: two generals with equally empty slots are still
// told apart. The generals are searched before the legions, and a null list is turned away first
// because it would match a record whose own slot list is null.
DataCha* WearerOf(const ListRef<DataGoods>& list) {
  if (!list) return nullptr;
  for (const ListRef<DataCha>& roster : {Generals(), Legions()})
    if (roster)
      for (const auto& c : *roster)
        if (c && (c->listEquip == list || c->listSkill == list)) return c.get();
  return nullptr;
}

namespace {
// The main screen's coordinator and the run's audio owner; either may be missing.
GameManager* Coordinator() { return GameManager::Instance; }
AudioManager* Audio() { return AudioManager::Instance; }

// Takes a member function of AudioManager and calls it on the live audio owner, so the null check
// stands in one place for all the sounds below.
template <class Play>
void Sound(Play play) {
  if (AudioManager* audio = Audio()) (audio->*play)();
}
}  // namespace

// Without a coordinator the && stops before any payment, so false also means that nothing was
// charged and no tip appeared.
bool SpendMoney(int price) { return Coordinator() && Coordinator()->TrySpendMoney(price); }
bool SpendGem(int price) { return Coordinator() && Coordinator()->TrySpendGem(price); }
void Refuse(const std::string& tip) {
  if (GameManager* gm = Coordinator())
    gm->Refuse(tip);
  else
    ErrorSound();
}
void Tip(const std::string& text) {
  if (GameManager* gm = Coordinator()) gm->TipsText(text);
}
// Paid into the player record itself, which the data owner holds on every screen: a gift
// that has already been marked as redeemed must not depend on the main screen being loaded.
bool GainMoney(int amount) {
  // UpdateMoney goes straight to Player(), so this check has to come first.
  if (!HasPlayer()) return false;
  GameManager::UpdateMoney("add", amount);
  return true;
}
bool GainGem(int amount) {
  if (!HasPlayer()) return false;
  GameManager::UpdateGem("add", amount);
  return true;
}
Color VipColour(Color otherwise) { return Coordinator() ? Coordinator()->colorVip : otherwise; }
bool DeveloperKeys() { return Coordinator() && Coordinator()->developerKeys; }

void Click() { Sound(&AudioManager::UI_Click); }
void ErrorSound() { Sound(&AudioManager::UI_Error); }
void LevelUpSound() { Sound(&AudioManager::UI_角色升级); }
void EquipSound() { Sound(&AudioManager::UI_Equip); }
void ChangedSound() { Sound(&AudioManager::UI_Equip变化); }
void HomeMusic() { Sound(&AudioManager::Bg_Home); }
void FightMusic() { Sound(&AudioManager::Bg_Fight); }
std::optional<std::pair<float, float>> Volumes() {
  if (!Audio()) return std::nullopt;
  // Music comes first and effects second, the same order in which SetVolumes takes them.
  return std::pair{Audio()->MusicShare(), Audio()->EffectsShare()};
}
void SetVolumes(float music, float effects) {
  if (AudioManager* audio = Audio()) audio->SetShares(music, effects);
}

void Send(const Notice& notice) {
  if (Data()) Data()->notices.Send(notice);
}
void Listen(Change what, const Component& owner, Notices::Listener listener) {
  // Through the world: pages are built before the data owner of the first screen is created.
  if (auto* notices = owner.world().Service<Notices>()) notices->Listen(what, owner, std::move(listener));
}

}  // namespace game
