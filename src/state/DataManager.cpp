#include "state/DataManager.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include "platform/config/Config.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/store/PrefStore.h"
#include "platform/store/SaveStore.h"
#include "platform/store/SaveWriter.h"
#include "platform/ui/Sprites.h"
#include "state/Catalogue.h"
#include "state/Content.h"
#include "state/GamePrefs.h"
#include "state/SavedRanges.h"
#include "state/StateJson.h"

DataManager* DataManager::Instance = nullptr;

namespace {

constexpr int kInventoryCells = 130;
constexpr int kFormationPositions = 15;
constexpr const char* kWaitingLootKey = "待入背包物品";

struct VipRow {
  int count;
  const char* reward;
  bool isAttribute;
};
// Row i stands for VIP level i + 1.
constexpr VipRow kVipRows[20] = {
    {1, "腰带", false},   {5, "盔甲", true},    {10, "刀", false},    {15, "盾牌", true},   {20, "旋风斩", false},
    {25, "头盔", true},   {30, "护手", false},  {35, "靴子", true},   {40, "命疗术", false}, {45, "戒指", true},
    {50, "项链", false},  {60, "腰带", true},   {70, "盔甲", false},  {80, "盾牌", true},   {100, "护手", false},
    {120, "头盔", true},  {140, "靴子", false}, {160, "戒指", true},  {180, "项链", false}, {200, "弓", true},
};

// Reads one saved list into dm; on failure returns why, starting with the path of the fault.
// A record that cannot be read is refused alone (refused says which and why).
std::optional<std::string> LoadKey(DataManager& dm, const std::string& key, const std::string& text,
                                   std::vector<std::string>& refused) {
  try {
    KeyFromText(dm, key, text, &refused);
    return std::nullopt;
  } catch (const StateFormatError& e) {
    return e.what();
  }
}

// A unit saved with its slot list null, missing or cut short could never be equipped again:
// the list gets the slots a new unit has, keeping whatever it holds.
void GiveSlots(ListRef<DataGoods>& slots, std::size_t count, const char* key, const DataCha& unit,
               const char* what) {
  if (slots && slots->size() >= count) return;
  Log::Warn("saved {} {}: {} slots had {} of {}; the missing ones are added empty", key,
            unit.name.value_or(""), what, slots ? slots->size() : 0, count);
  if (!slots) slots = MakeList<DataGoods>();
  slots->resize(count);
}

void GiveMissingSlots(const ListRef<DataCha>& units, const char* key, bool general) {
  if (!units) return;
  for (const auto& unit : *units) {
    if (!unit) continue;
    GiveSlots(unit->listEquip, kEquipSlots, key, *unit, "equipment");
    if (general) GiveSlots(unit->listSkill, kSkillSlots, key, *unit, "skill");
  }
}

}  // namespace

const std::vector<std::string>& DataManager::SaveKeys() {
  static const std::vector<std::string> keys = {"listPlayer", "listInventory", "listTeam",
                                                "list军团",   "list布阵",      "listVip"};
  return keys;
}

DataManager::~DataManager() {
  // A world torn down without its calls (a test that simply ends) must not leave the next
  // world's data owner believing a live one still exists.
  if (Instance == this) Instance = nullptr;
}

void DataManager::OnCreate() {
  if (Instance && Instance != this) {
    // Arrived with a reloaded scene: its lists are the empty ones of construction, so it
    // must neither load, build nor ever save over the live state.
    world().Destroy(node());
    return;
  }
  Instance = this;
  world().AddLateSystem([self = MakeHandle(*this)](float dt) {
    if (DataManager* dm = self.Get()) dm->SaveSoon(dt);
  });
  InitDataSave();
  LoadWaitingLoot();
  InitDataNoSave();
  world().KeepAcrossScenes(node());
}

void DataManager::NewGameKey(const std::string& key) {
  if (key == "listPlayer") {
    listPlayer = MakeList<DataPlayer>();
    listPlayer->push_back(std::make_shared<DataPlayer>(money, gem, levelTeam, 0, 1, 1, vip, 0));
  } else if (key == "listInventory") {
    listInventory = MakeList<DataGoods>(kInventoryCells);
  } else if (key == "listTeam") {
    listTeam = MakeList<DataCha>();
  } else if (key == "list军团") {
    list军团 = MakeList<DataCha>();
  } else if (key == "list布阵") {
    list布阵 = std::make_shared<StrList>(kFormationPositions);
  } else if (key == "listVip") {
    listVip = MakeList<DataVip>();
    int level = 1;
    for (const VipRow& row : kVipRows)
      listVip->push_back(std::make_shared<DataVip>(level++, row.count, row.reward, row.isAttribute, false));
  }
}

void DataManager::InitDataSave() {
  SaveStore* store = world().Service<SaveStore>();
  if (!store) Log::Warn("no save store: the game starts new and nothing will be saved");
  std::string damage;
  std::vector<std::string> refused;
  for (const std::string& key : SaveKeys()) {
    std::optional<std::string> text = store ? store->Get(key) : std::nullopt;
    if (!text) {
      NewGameKey(key);
      continue;
    }
    if (auto why = LoadKey(*this, key, *text, refused)) {
      Log::Warn("saved {} cannot be read ({}); it starts as in a new game", key, *why);
      damage += (damage.empty() ? "" : "; ") + *why;
      NewGameKey(key);
    }
  }
  // A damaged record is left empty and the rest of its list plays on; a copy of the file as
  // it was is kept for whoever wants to mend it, and the next save writes over the record.
  for (const std::string& why : refused) Log::Warn("a saved record cannot be read ({}); it is set aside", why);
  if (store && !refused.empty() && damage.empty()) {
    recordsSetAside = static_cast<int>(refused.size());
    recordsCopy = store->CopyDamaged(refused.front());
  }
  // The lists that did read stay loaded; the file goes aside as it is, and the next save
  // writes all six lists into a fresh one.
  if (store && !damage.empty()) store->QuarantineDamaged(damage);
  GiveMissingSlots(listTeam, "listTeam", true);
  GiveMissingSlots(list军团, "list军团", false);
  HoldSavedRanges(*this);
  saveVersion_ = 0;
  saveDate_.clear();
  if (store) {
    const std::string version = store->Get(kVersionKey).value_or("");
    std::from_chars(version.data(), version.data() + version.size(), saveVersion_);
    saveDate_ = store->Get(kDateKey).value_or("");
  }
  loaded_ = true;
  // What was read is what the file holds: nothing to write until something changes. A list
  // that did not read (or the file went aside) or a unit given its slots leaves a difference,
  // so it is written soon.
  lastSaved_.clear();
  if (store && damage.empty())
    for (const std::string& key : SaveKeys()) lastSaved_.push_back(store->Get(key).value_or(std::string()));
  sinceSaveCheck_ = 0.0f;
}

void DataManager::InitDataNoSave() {
  if (catalogueBuilt_) return;
  catalogueBuilt_ = true;
  content = world().Service<Content>();
  const Config* config = world().Service<Config>();
  const bool developer = config && config->GetBool("developer.developer_keys", false);
  if (content)
    BuildCatalogue(*this, world().Service<Sprites>(), *content, developer);
  else
    Log::Warn("no game content: the catalogue stays empty");
  if (listSpriteLevel.empty()) listSpriteLevel = {"品阶0", "品阶1", "品阶2", "品阶3", "品阶4"};
}

void DataManager::SaveChanged(bool wait) {
  if (Instance != this || !loaded_) return;
  SaveStore* store = world().Service<SaveStore>();
  if (!store) return;
  SaveWriter* writer = world().Service<SaveWriter>();
  GamePrefs* prefs = world().Service<GamePrefs>();
  if (writer && pendingSave_ && writer->Finished() >= pendingSave_) {
    lastSaveWritten_ = writer->LastWritten();
    pendingSave_ = 0;
    HandOutWritten();
  }
  // The save point's hooks (the inventory's moves the battle loot into the bag as far as
  // there is room); the rest waits among the preferences written with the bag.
  for (const auto& hook : onSavePoint) hook(*this);
  KeepWaitingLoot();
  std::vector<std::string> texts;
  texts.reserve(SaveKeys().size());
  for (const std::string& key : SaveKeys()) texts.push_back(KeyToText(*this, key));
  // A save that failed is tried again at each save point, whatever changed.
  const bool changed = texts != lastSaved_ || (prefs && prefs->StateChanged()) || (!lastSaveWritten_ && !pendingSave_);
  if (changed) {
    std::vector<std::pair<std::string, std::string>> entries;
    entries.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) entries.emplace_back(SaveKeys()[i], texts[i]);
    ++saveVersion_;
    saveDate_ = LocalTimeText(std::time(nullptr));
    std::optional<PrefMap> kept;
    if (prefs) kept = prefs->StateValues();
    if (!onSaved.empty()) {
      const int level = listPlayer && !listPlayer->empty() && (*listPlayer)[0] ? Player().levelTeam : 1;
      unhanded_ = SaveSnapshot{saveVersion_, saveDate_, level, entries, kept.value_or(PrefMap{})};
    }
    entries.emplace_back(kVersionKey, std::to_string(saveVersion_));
    entries.emplace_back(kDateKey, saveDate_);
    lastSaved_ = std::move(texts);
    if (prefs) prefs->StateHandedToSave();
    if (writer) {
      pendingSave_ = writer->Submit(std::move(entries), std::move(kept));
    } else {
      lastSaveWritten_ = store->WriteAll(entries, kept ? &*kept : nullptr);
      HandOutWritten();
    }
  }
  if (wait && writer && pendingSave_) {
    lastSaveWritten_ = writer->Wait();
    pendingSave_ = 0;
    HandOutWritten();
  }
}

// Only a save the file holds goes further: a copy elsewhere is never newer than the file.
void DataManager::HandOutWritten() {
  if (!unhanded_) return;
  if (lastSaveWritten_)
    for (const auto& hook : onSaved) hook(*unhanded_);
  unhanded_.reset();
}

void DataManager::Save() { SaveChanged(true); }

void DataManager::NumberAfter(std::int64_t version) {
  if (version <= saveVersion_) return;
  saveVersion_ = version;
  // Saved (and so sent) soon under the new number, so the cloud's copy is replaced.
  SaveAgain();
}

void DataManager::Reload() {
  listDataGoods临时 = MakeList<DataGoods>();
  InitDataSave();
  LoadWaitingLoot();
}

void DataManager::SaveSoon(float dt) {
  sinceSaveCheck_ += dt;
  if (sinceSaveCheck_ < 1.0f) return;
  sinceSaveCheck_ = 0.0f;
  // While the store cannot be written, trying again each second would only fill the log:
  // the next change, pause or quit tries again.
  if (!lastSaveWritten_ && !pendingSave_) {
    std::vector<std::string> texts;
    for (const std::string& key : SaveKeys()) texts.push_back(KeyToText(*this, key));
    if (texts == lastSaved_) return;
  }
  SaveChanged(false);
}

// What the bag had no room for waits in a preference that the save writes with the bag, so
// a kill can neither repeat a chest nor lose one.
void DataManager::KeepWaitingLoot() {
  PrefStore* prefs = world().Service<PrefStore>();
  if (!prefs) return;
  // The preference changes (and the save with it is written) only when what waits does.
  if (listDataGoods临时 && !listDataGoods临时->empty())
    prefs->SetString(kWaitingLootKey, GoodsListToText(listDataGoods临时));
  else
    prefs->DeleteKey(kWaitingLootKey);
}

void DataManager::LoadWaitingLoot() {
  PrefStore* prefs = world().Service<PrefStore>();
  if (!prefs || !prefs->HasKey(kWaitingLootKey)) return;
  try {
    ListRef<DataGoods> loot = GoodsListFromText(prefs->GetString(kWaitingLootKey));
    if (loot)
      for (auto& g : *loot)
        if (g) listDataGoods临时->push_back(std::move(g));
  } catch (const StateFormatError& e) {
    Log::Warn("the loot waiting for room cannot be read ({}); it is dropped", e.what());
  }
}

void DataManager::OnPause(bool paused) {
  if (paused) Save();
}

void DataManager::OnQuit() { Save(); }

void DataManager::OnDestroy() {
  if (world().Service<Notices>() == &notices) world().Provide<Notices>(nullptr);
  if (Instance != this) return;
  Save();
  Instance = nullptr;
}

void DataManager::Reflect(Fields& f) {
  f("层数", 层数)("type征途魔塔", type征途魔塔)("camera跟随哪个武将", camera跟随哪个武将)("money", money)("gem", gem)(
      "vip", vip)("levelTeam", levelTeam);
}
