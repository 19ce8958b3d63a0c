// The data owner: the whole game state, the content catalogue and the battle hand-over.
//
// The first DataManager created becomes the instance: it loads the six saved lists (or
// builds each missing one as for a new game), builds the catalogue and survives every scene
// change. A later one that arrives with a reloaded scene removes itself at once and never
// saves: its lists are the empty ones of construction.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/store/SaveSnapshot.h"
#include "state/Notices.h"
#include "state/Records.h"

class Content;

using StrList = std::vector<OptStr>;

class DataManager : public Component {
  LEGIONS_COMPONENT(DataManager)
 public:
  static DataManager* Instance;

  // Saved, under keys of the same names.
  ListRef<DataPlayer> listPlayer = MakeList<DataPlayer>();
  ListRef<DataGoods> listInventory = MakeList<DataGoods>();
  ListRef<DataCha> listTeam = MakeList<DataCha>();
  ListRef<DataCha> list军团 = MakeList<DataCha>();
  Ref<StrList> list布阵 = std::make_shared<StrList>();
  ListRef<DataVip> listVip = MakeList<DataVip>();

  // The catalogue: built once by InitDataNoSave, never saved.
  std::vector<std::string> arraySpriteGoods;  // names of the "Goods" sprite collection
  std::vector<std::string> listSpriteLevel;   // grade icon sprite names, index 0..4
  std::vector<std::string> listAttributeType;
  std::vector<std::string> listEquipType种类;
  ListRef<DataCha> list军团Data = MakeList<DataCha>();
  ListRef<DataGoods> listEquip_D = MakeList<DataGoods>();
  ListRef<DataGoods> listEquip_C = MakeList<DataGoods>();
  ListRef<DataGoods> listEquip_B = MakeList<DataGoods>();
  ListRef<DataGoods> listEquip_A = MakeList<DataGoods>();
  ListRef<DataGoods> listEquip_S = MakeList<DataGoods>();
  std::vector<ListRef<DataGoods>> listEquip_All;
  ListRef<DataGoods> listSkill = MakeList<DataGoods>();

  // Handed from the main screen to a battle; never saved.
  OptStr type征途魔塔;
  int 层数 = 0;
  OptStr camera跟随哪个武将;
  ListRef<DataGoods> listDataGoods临时 = MakeList<DataGoods>();

  // Run at every save point and every save, before the lists are written; the inventory's
  // moves the pending battle loot into the bag as far as there is room, so a game that ends
  // before the main screen opens again keeps it.
  std::vector<std::function<void(DataManager&)>> onSavePoint;
  // Run with each save once the file holds it: what it holds, numbered (the cloud copy).
  std::vector<std::function<void(const SaveSnapshot&)>> onSaved;

  // What changed, for the panels that show it (state/Notices.h); lives as long as the data
  // owner, while the listeners go with their screens.
  Notices notices;

  // The game's content (the world's service), read by every layer; null without one.
  const Content* content = nullptr;

  // The start screen has told the player which damaged store was moved aside (once a run).
  bool movedAsideTold = false;
  // Saved records that could not be read at load and were left empty, and where the copy of
  // the file as it was is kept ("" when none could be made).
  int recordsSetAside = 0;
  std::string recordsCopy;

  // New-game values, set from configuration by the screen that holds the data owner.
  int money = 0;
  int gem = 0;
  int vip = 0;
  int levelTeam = 0;

  DataPlayer& Player() const { return *(*listPlayer)[0]; }

  void InitDataSave();    // load every key or build its new-game list
  void InitDataNoSave();  // build the catalogue; runs once
  // Writes the six lists in their order, in one transaction, and waits until the file holds
  // them. Skipped when they are the bytes of the last save written.
  void Save();
  // The save point, a late system of the world for the whole run: once a second of game
  // time, starts a save (on the save writer's thread) when the lists changed since the last
  // one, so that a crash or a kill loses at most the last second. Save points that fail are
  // tried again at the next change. Game time stands still while the battle is paused.
  void SaveSoon(float dt);
  // SaveSoon's step when it is due: starts the save of a changed state and returns at once.
  void StartSave() { SaveChanged(false); }
  // Whether the saved state has been read (before it, nothing may be saved).
  bool Loaded() const { return loaded_; }
  // False while the last save could not be written (a read-only or full disk).
  bool SavesReachTheFile() const { return lastSaveWritten_; }

  // The save keys, in the order they are written.
  static const std::vector<std::string>& SaveKeys();
  // Written with every save beside the lists: the number of saves this game has made (the
  // copy's version, carried over from a copy taken from the cloud) and when the last was made.
  static constexpr const char* kVersionKey = "saveVersion";
  static constexpr const char* kDateKey = "saveDate";
  std::int64_t SaveVersion() const { return saveVersion_; }
  const std::string& SaveDate() const { return saveDate_; }
  // The next save is numbered after version at least (the player kept this copy over a
  // newer-numbered one in the cloud, which it must then replace).
  void NumberAfter(std::int64_t version);
  // The next save point saves even when nothing changed (as a new version).
  void SaveAgain() { lastSaved_.clear(); }
  // Reads the state again from the save (a copy from the cloud was just written into it).
  void Reload();

  ~DataManager() override;
  void OnCreate() override;
  void OnPause(bool paused) override;
  void OnQuit() override;
  void OnDestroy() override;
  void Reflect(Fields& f) override;

 private:
  void NewGameKey(const std::string& key);  // the list of a new game under this key
  void KeepWaitingLoot();
  void LoadWaitingLoot();

  // Starts a save when the lists differ from the last one written; wait: until it is done.
  void SaveChanged(bool wait);
  void HandOutWritten();

  bool catalogueBuilt_ = false;
  bool loaded_ = false;
  std::vector<std::string> lastSaved_;  // texts of the last save handed to the store
  bool lastSaveWritten_ = true;
  std::uint64_t pendingSave_ = 0;  // number of the save the writer has not finished, 0: none
  float sinceSaveCheck_ = 0.0f;  // game time since the last save point (s)
  std::int64_t saveVersion_ = 0;
  std::optional<SaveSnapshot> unhanded_;  // the save the writer has, for onSaved once it is written
  std::string saveDate_;
};
