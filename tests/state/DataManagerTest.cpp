// The data owner in a world with real store files: new game, loading, the save points, the
// duplicate that must never save, damaged files, and the content catalogue.
#include <gtest/gtest.h>

#include <climits>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <random>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/store/PrefStore.h"
#include "platform/store/SaveStore.h"
#include "platform/ui/Sprites.h"
#include "roster/AssignRules.h"
#include "state/Catalogue.h"
#include "state/DataManager.h"
#include "state/StateJson.h"
#include "battle/RewardRules.h"
#include "state/GamePrefs.h"
#include "support/ShippedContent.h"
#include "support/TempDir.h"

using nlohmann::json;

namespace {

// One run of the game on the files of dir: the stores, a world with the data owner's scene.
struct Game {
  explicit Game(const TempDir& dir)
      : save(SaveStore::Open(dir.File("save.db"))),
        prefs(PrefStore::Open(dir.File("prefs.db"))),
        gamePrefs(std::make_unique<GamePrefs>(*prefs)) {
    gamePrefs->TakeOver(*save);
    // The callback looks up the live data owner each time it runs, because there is none before
    // Start or after Close, and a reference kept from here would not survive.
    gamePrefs->SetCommitState([] {
      if (DataManager::Instance) DataManager::Instance->Save();
    });
    // These two entries are the whole Goods collection in this world. The catalogue tests depend
    // on that: 宝箱0 has an icon and 宝箱4 has none.
    sprites.Add("Goods", "黑铁剑", {});
    sprites.Add("Goods", "宝箱0", {});
    world.Provide<SaveStore>(save.get());
    // The same object is provided under both types, so code asking for the general store and code
    // asking for GamePrefs share one view of the preferences.
    world.Provide<PrefStore>(gamePrefs.get());
    world.Provide<GamePrefs>(gamePrefs.get());
    world.Provide<Sprites>(&sprites);
    world.Provide<Content>(&ShippedContent());
    // The scene is registered as a recipe that runs at every load. Loading it a second time
    // therefore builds another DataManager, which the tests on duplicates rely on.
    world.RegisterScene("GameMain", [](World& w) {
      w.Build("DataManager", nullptr, [](Node& n) {
        auto& dm = n.Add<DataManager>();
        // These figures are the source of the new game: FirstStartBuildsTheNewGame finds the same
        // 10000, 100, 1 and 0 in the player record. They are set before the first frame runs.
        dm.money = 10000;
        dm.gem = 100;
        dm.levelTeam = 1;
        dm.vip = 0;
      });
      w.CreateRoot("Canvas");
    });
  }
  // The body runs before any member is destroyed, so the components are torn down while the stores
  // and sprites they were given still exist. After Close this is a second call, which Shutdown has
  // to tolerate.
  ~Game() { world.Shutdown(); }

  // Loads the scene and runs one frame, after which the state is loaded or newly built. The
  // reference returned is good only until the world is shut down, so a test must take what it
  // wants to compare before Close.
  DataManager& Start() {
    world.LoadScene("GameMain");
    world.Frame(1.0f / 60);
    EXPECT_NE(DataManager::Instance, nullptr);
    return *DataManager::Instance;
  }
  // What a player closing the game causes.
  void Close() {
    // Quit comes first because it is the point at which the state is saved; Shutdown then removes
    // the data owner and leaves Instance null. The stores stay open, so a test can still write
    // through save afterwards.
    world.Quit();
    world.Shutdown();
  }
  int DataManagers() const {
    int n = 0;
    // Walks every component instead of asking Instance, since Instance names one owner and could
    // not reveal a second one left in the world.
    world.ForEachComponent([&](Component& c) { n += dynamic_cast<DataManager*>(&c) != nullptr; });
    return n;
  }

  // Members are built in this order and destroyed in reverse. GamePrefs is constructed from *prefs
  // and so must follow it, and the world comes last because it holds plain pointers to everything
  // above it.
  std::unique_ptr<SaveStore> save;
  std::unique_ptr<PrefStore> prefs;
  std::unique_ptr<GamePrefs> gamePrefs;
  Sprites sprites;
  World world;
};

class DataManagerTest : public ::testing::Test {
 protected:
  // Ends the run before the fixture is destroyed, so the store files are closed by the time the
  // temporary directory goes.
  void TearDown() override { game.reset(); }

  Game& Run() {
    // The old run must be gone before the new one is made. Assignment alone would build the new
    // Game first, with two sets of stores open on the same files and the old data owner still
    // live.
    game.reset();
    game = std::make_unique<Game>(dir);
    return *game;
  }
  // What the file holds under a key, read through a connection of its own.
  std::optional<json> Stored(const std::string& key) const {
    // A separate connection sees only what has been committed, so this reports the file and not
    // the state in memory. A key that is absent gives nullopt, which differs from a stored JSON
    // null.
    auto text = SaveStore::Open(dir.File("save.db"))->Get(key);
    if (!text) return std::nullopt;
    return json::parse(*text);
  }
  std::vector<std::string> Quarantined() const {
    std::vector<std::string> out;
    // The position 0 in the search below restricts the match to names that begin with the prefix.
    for (const auto& f : dir.List())
      if (f.rfind("save.db.damaged-", 0) == 0) out.push_back(f);
    return out;
  }

  TempDir dir;
  std::unique_ptr<Game> game;
};

// Makes a level 1 melee general with nine attributes, nine equipment slots and one skill slot.
// These are the sizes that a damaged unit is brought back to when it is loaded.
Ref<DataCha> Recruit(const char* name) {
  return std::make_shared<DataCha>(name, 1, 0, 0, 0, 5, 1.0f, 2.0f, "近战", MakeList<DataAttribute>(9),
                                   MakeList<DataGoods>(9), MakeList<DataGoods>(1), false, 0, 0, false, std::nullopt);
}

TEST_F(DataManagerTest, FirstStartBuildsTheNewGame) {
  DataManager& dm = Run().Start();
  ASSERT_EQ(dm.listPlayer->size(), 1u);
  const DataPlayer& p = dm.Player();
  EXPECT_EQ(p.money, 10000);
  EXPECT_EQ(p.gem, 100);
  EXPECT_EQ(p.levelTeam, 1);
  EXPECT_EQ(p.vip, 0);
  EXPECT_EQ(p.exp, 0);
  EXPECT_EQ(p.moTa当前层, 1);
  EXPECT_EQ(p.moTa最高层, 1);
  EXPECT_EQ(p.广告次数, 0);

  // The bag has a fixed number of cells and a null one is free. The size is part of the saved form
  // too: a stored list without its 130 entries is refused as a whole.
  ASSERT_EQ(dm.listInventory->size(), 130u);
  for (const auto& cell : *dm.listInventory) EXPECT_EQ(cell, nullptr);
  EXPECT_TRUE(dm.listTeam->empty());
  EXPECT_TRUE(dm.list军团->empty());
  // The formation likewise keeps its 15 places at all times, and an unoccupied one holds no name.
  ASSERT_EQ(dm.list布阵->size(), 15u);
  for (const auto& pos : *dm.list布阵) EXPECT_EQ(pos, std::nullopt);

  struct Row {
    int count;
    const char* reward;
  };
  const Row rows[20] = {{1, "腰带"},  {5, "盔甲"},  {10, "刀"},    {15, "盾牌"},  {20, "旋风斩"},
                        {25, "头盔"}, {30, "护手"}, {35, "靴子"},  {40, "命疗术"}, {45, "戒指"},
                        {50, "项链"}, {60, "腰带"}, {70, "盔甲"},  {80, "盾牌"},  {100, "护手"},
                        {120, "头盔"}, {140, "靴子"}, {160, "戒指"}, {180, "项链"}, {200, "弓"}};
  ASSERT_EQ(dm.listVip->size(), 20u);
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const DataVip& v = *(*dm.listVip)[i];
    // Levels count from 1 while the list counts from 0. The attribute flag is set at odd
    // positions, so level 1 (腰带) is without it and level 2 (盔甲) has it.
    EXPECT_EQ(v.vip, i + 1);
    EXPECT_EQ(v.count, rows[i].count);
    EXPECT_EQ(v.type种类, rows[i].reward);
    EXPECT_EQ(v.isAttribute, i % 2 == 1);
    EXPECT_FALSE(v.is已领取);
  }
}

TEST_F(DataManagerTest, SurvivesSceneChangesAndLoadsEverySavedListOnTheNextRun) {
  DataManager& dm = Run().Start();
  dm.Player().money = 4321;
  dm.Player().moTa最高层 = 9;
  dm.listTeam->push_back(Recruit("赵云"));
  (*dm.listInventory)[5] = std::make_shared<DataGoods>("宝箱", "弓", true, 3, "宝箱2", 2);
  (*dm.list布阵)[4] = "赵云";
  (*dm.listVip)[0]->is已领取 = true;

  game->world.LoadScene("GameMain");  // the duplicate of the reloaded scene goes away
  game->world.Frame(1.0f / 60);
  // Comparing addresses shows that the first owner, with its changed state, outlived the reload
  // and was not replaced by an equal one.
  EXPECT_EQ(DataManager::Instance, &dm);
  EXPECT_EQ(game->DataManagers(), 1);
  // The state is captured as JSON here because Close destroys the owner that dm refers to, and the
  // next run has to be compared with something that outlives it.
  const json before = StateToJson(dm);
  game->Close();
  EXPECT_EQ(DataManager::Instance, nullptr);

  DataManager& loaded = Run().Start();
  EXPECT_EQ(StateToJson(loaded), before);
  EXPECT_EQ((*loaded.listTeam)[0]->listEquip->size(), 9u);
}

TEST_F(DataManagerTest, MissingKeyAloneStartsAsNew) {
  {
    DataManager& dm = Run().Start();
    dm.Player().money = 777;
    dm.listTeam->push_back(Recruit("赵云"));
    (*dm.listVip)[0]->is已领取 = true;
    game->Close();
  }
  // Close ends the world but leaves the store open, so the whole Game is dropped before the file
  // is edited through SQLite directly.
  game.reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File("save.db").c_str(), &db), SQLITE_OK);
  // Removing one row leaves the other keys intact, which separates a key that is absent from one
  // whose text is damaged.
  ASSERT_EQ(sqlite3_exec(db, "DELETE FROM save WHERE key = 'listVip'", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  DataManager& dm = Run().Start();
  EXPECT_EQ(dm.Player().money, 777);
  EXPECT_EQ(dm.listTeam->size(), 1u);
  ASSERT_EQ(dm.listVip->size(), 20u);
  EXPECT_FALSE((*dm.listVip)[0]->is已领取);
  // An absent key is not treated as damage: its list starts as new and no copy of the file is put
  // aside.
  EXPECT_TRUE(Quarantined().empty());
}

TEST_F(DataManagerTest, PauseSavesAndResumeWritesNothing) {
  DataManager& dm = Run().Start();
  EXPECT_EQ(Stored("listPlayer"), std::nullopt);  // nothing is written at start-up

  dm.Player().money = 500;
  game->world.Pause(true);
  ASSERT_TRUE(Stored("listPlayer"));
  EXPECT_EQ((*Stored("listPlayer"))[0]["money"], 500);
  // A pause writes every key, including lists that were not touched, so the file holds a complete
  // state afterwards.
  for (const auto& key : DataManager::SaveKeys()) EXPECT_TRUE(Stored(key)) << key;

  dm.Player().money = 600;
  game->world.Pause(false);
  // Memory holds 600 while the file still says 500, so a save on resume would show up here.
  // Quitting then brings the two together.
  EXPECT_EQ((*Stored("listPlayer"))[0]["money"], 500);

  game->world.Quit();
  EXPECT_EQ((*Stored("listPlayer"))[0]["money"], 600);
}

TEST_F(DataManagerTest, DuplicateLeavesLiveStateAndFileUntouched) {
  Game& g = Run();
  DataManager& dm = g.Start();
  // This first save gives the file contents to compare. The money is changed afterwards without
  // saving, so any later write, by either owner, would alter the bytes.
  g.world.Pause(true);
  dm.Player().money = 1;  // in memory only
  const json live = StateToJson(dm);
  const std::size_t catalogue = dm.listEquip_D->size();
  // Both files are read because a commit under write-ahead logging can go to the -wal file and
  // leave save.db itself unchanged.
  auto fileBytes = [&] {
    return TempDir::ReadBytes(dir.File("save.db")) + "|" + TempDir::ReadBytes(dir.File("save.db-wal"));
  };
  const std::string before = fileBytes();

  // Reloading the scene builds a second data owner, which removes itself at once; its
  // tear-down must not save its empty lists either.
  g.world.LoadScene("GameMain");
  g.world.Frame(1.0f / 60);
  EXPECT_EQ(DataManager::Instance, &dm);
  EXPECT_EQ(g.DataManagers(), 1);
  EXPECT_EQ(StateToJson(dm), live);
  EXPECT_EQ(dm.listEquip_D->size(), catalogue);
  EXPECT_EQ(fileBytes(), before);

  g.world.Pause(true);  // the live one still saves
  // The 1 set in memory at the start reaches the file only now, which shows that the unchanged
  // bytes above were not due to saving having stopped altogether.
  EXPECT_EQ((*Stored("listPlayer"))[0]["money"], 1);
}

// A value of the wrong type costs its record, not its list: the bag keeps every good chest.
TEST_F(DataManagerTest, AnUnreadableRecordIsSetAsideAloneAndEverythingElseLoads) {
  {
    // The run lives in its own block so that its stores are closed before the saved text is read,
    // damaged and written back.
    Game g(dir);
    DataManager& dm = g.Start();
    dm.Player().gem = 777;
    dm.listTeam->push_back(Recruit("赵云"));
    (*dm.listInventory)[9] = std::make_shared<DataGoods>("宝箱", "刀", true, 2, "宝箱1", 1);
    g.Close();
  }
  json bag = *Stored("listInventory");
  json chest = bag[9];
  const json badAmounts[] = {"3", 2.5, 9007199254740992.0};  // a text, a fraction, 2^53
  // Cells 0 to 2 become copies of the good chest in cell 9, each with one bad amount. The chest is
  // otherwise valid, so the amount alone must be the reason for a rejection.
  for (int i = 0; i < 3; ++i) (bag[i] = chest)["amount"] = badAmounts[i];
  json team = *Stored("listTeam");
  team[0]["listEquip"] = "九格";
  json player = *Stored("listPlayer");
  player[0]["money"] = "lots";
  ASSERT_TRUE(SaveStore::Open(dir.File("save.db"))
                  ->WriteAll({{"listInventory", bag.dump()}, {"listTeam", team.dump()}, {"listPlayer", player.dump()}}));
  // Clearing the history first ensures that the line searched for below was written by this load
  // and not by the run that prepared the file.
  Log::ClearHistory();
  Game& g = Run();
  DataManager& dm = g.Start();
  for (int i = 0; i < 3; ++i) EXPECT_EQ((*dm.listInventory)[i], nullptr) << "cell " << i << " is left empty";
  ASSERT_NE((*dm.listInventory)[9], nullptr);
  EXPECT_EQ((*dm.listInventory)[9]->amount, 2);
  // Records are treated differently by place: a bad chest empties its cell, while the only player
  // record stays and loses just the member that could not be read.
  EXPECT_EQ(dm.Player().gem, 777) << "the player record keeps its place; only its bad member is reset";
  EXPECT_EQ(dm.Player().money, 0);
  ASSERT_EQ(dm.listTeam->size(), 1u);
  EXPECT_EQ(dm.listTeam->at(0)->listEquip->size(), 9u) << "the general keeps empty slots";
  // Five is the sum of three chests, the general's equipment list and the player's money.
  EXPECT_EQ(dm.recordsSetAside, 5);
  bool logged = false;
  // Index 1 is the chest with the amount 2.5, so the log must give the list, the position and the
  // member of that one record.
  for (const auto& line : Log::History()) logged = logged || line.find("listInventory[1].amount: expected integer") != std::string::npos;
  EXPECT_TRUE(logged);
  // The file stays in use; a copy keeps it as it was, damaged records and all.
  ASSERT_EQ(Quarantined().size(), 1u);
  EXPECT_EQ(dm.recordsCopy, dir.File(Quarantined()[0]));
  // The copy is compared with the exact text written above, so it must have been made before
  // anything was repaired or saved.
  EXPECT_EQ(SaveStore::Open(dm.recordsCopy)->Get("listInventory"), bag.dump());
  g.Close();
  // Close has saved the mended state over the live file, where the good chest is kept.
  EXPECT_EQ((*Stored("listInventory"))[9]["amount"], 2);
  EXPECT_EQ((*Stored("listInventory"))[0], nullptr) << "the next save writes over the damaged record";
}

// A save edited by hand or damaged on the disk cannot carry the rules past their limits.
TEST_F(DataManagerTest, LoadedNumbersAreHeldToTheirRangesAndTheLogSaysSo) {
  {
    Game g(dir);
    g.Start().listTeam->push_back(Recruit("赵云"));
    g.Close();
  }
  json player = *Stored("listPlayer");
  // Each value lies outside its range in a way that tests a limit: the smallest int for the level
  // comes back as 1, and a vip of 99 comes back as 20, the last level in the VIP list.
  player[0]["levelTeam"] = INT_MIN;
  player[0]["vip"] = 99;
  player[0]["moTa最高层"] = 3;
  // The two floors are each plausible alone but contradict each other. The current floor of 9 is
  // brought down to the highest reached, 3, and not the other way round.
  player[0]["moTa当前层"] = 9;
  json team = *Stored("listTeam");
  team[0]["level"] = -5;
  // Unspent points may be zero but not negative, so this becomes 0, while the level of -5 becomes
  // 1.
  team[0]["剩余点数"] = INT_MIN;
  ASSERT_TRUE(
      SaveStore::Open(dir.File("save.db"))->WriteAll({{"listPlayer", player.dump()}, {"listTeam", team.dump()}}));
  Log::ClearHistory();
  DataManager& dm = Run().Start();
  const DataPlayer& p = dm.Player();
  EXPECT_EQ(p.levelTeam, 1);
  EXPECT_EQ(p.vip, 20);
  EXPECT_EQ(p.moTa当前层, 3);
  const DataCha& general = *dm.listTeam->at(0);
  EXPECT_EQ(general.level, 1);
  EXPECT_EQ(general.剩余点数, 0);
  bool logged = false;
  for (const auto& line : Log::History())
    logged = logged || line.find("saved listPlayer[0].levelTeam -2147483648 is held to 1 (1 to 100)") != std::string::npos;
  EXPECT_TRUE(logged);
  // The first kill's experience: defined arithmetic (the sanitizer build aborts otherwise).
  UpdateTeamLefel(ShippedContent(), dm.Player(), 1000);
  // The level continues from the held value of 1, not from the number that stood in the file.
  EXPECT_EQ(dm.Player().levelTeam, 2);
}

TEST_F(DataManagerTest, UnreadableKeyStartsAsNewTheFileGoesAsideAndTheRestLoads) {
  struct Case {
    const char* key;
    const char* text;
    const char* logged;
  };
  // The first text breaks off in the middle of the JSON. The second parses but has null where a
  // general must stand, and the third has the wrong number of cells. Faults like these cost the
  // whole key, unlike a wrong value inside a record.
  const Case cases[] = {
      {"listTeam", "[{\"name\": \"赵云\", ", "listTeam"},
      {"listTeam", "[{\"name\": \"赵云\"}, null]", "listTeam[1]: expected object"},
      {"listInventory", "[]", "listInventory: expected 130 entries"},
      {"list布阵", "", "list布阵"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // A directory for each case keeps the files put aside by one case out of the count made in the
    // next.
    TempDir caseDir;
    json saved;
    {
      Game g(caseDir);
      DataManager& dm = g.Start();
      // The lists that the cases damage are moved away from their new-game values first. Otherwise
      // a key that started afresh could not be told from one that was loaded.
      dm.Player().money = 888;
      dm.listTeam->push_back(Recruit("赵云"));
      (*dm.list布阵)[0] = "赵云";
      (*dm.listInventory)[9] = std::make_shared<DataGoods>("宝箱", "刀", true, 2, "宝箱1", 1);
      (*dm.listVip)[3]->is已领取 = true;
      saved = StateToJson(dm);
      g.Close();
      // The bad text is written after Close, because the save on quitting would replace it. The
      // store is still open although the world is gone.
      ASSERT_TRUE(g.save->WriteAll({{c.key, c.text}}));
    }
    Log::ClearHistory();
    Game g(caseDir);
    DataManager& dm = g.Start();

    json fresh = StateToJson(dm);
    for (const auto& key : DataManager::SaveKeys()) {
      // Every key is checked in each case: the damaged one must differ from what was saved, and
      // all others must equal it.
      if (key == c.key) EXPECT_NE(fresh[key], saved[key]) << key << " should start as new";
      else EXPECT_EQ(fresh[key], saved[key]) << key << " should be loaded";
    }
    bool logged = false;
    for (const auto& line : Log::History()) logged = logged || line.find(c.logged) != std::string::npos;
    EXPECT_TRUE(logged) << c.logged;

    // The damaged file is kept as it was; the store starts afresh and the next save fills it.
    int moved = 0;
    for (const auto& f : caseDir.List()) {
      // A -wal companion of the set-aside database also matches the prefix, so it is skipped and
      // one damaged store counts once.
      if (f.rfind("save.db.damaged-", 0) != 0 || f.find("-wal") != std::string::npos) continue;
      ++moved;
      // The file put aside still opens as a store and still holds the bad text.
      EXPECT_EQ(SaveStore::Open(caseDir.File(f))->Get(c.key), std::string(c.text));
    }
    EXPECT_EQ(moved, 1);
    // The good lists were loaded into memory, but the fresh store does not have them yet. They
    // return to disk with the save at the pause below.
    EXPECT_FALSE(g.save->HasKey("listVip"));
    g.world.Pause(true);
    EXPECT_EQ(json::parse(*g.save->Get("listVip")), saved["listVip"]);
  }
}

TEST_F(DataManagerTest, UnitSavedWithoutSlotsGetsTheSlotsOfANewOneAndKeepsWhatItWears) {
  // Each case damages the slot lists of the saved general 赵云 and the saved legion 步兵.
  struct Case {
    const char* name;
    // Receives the saved JSON of both units and changes it in place, so a case can remove, blank
    // or shorten the slot lists without building a unit itself.
    std::function<void(json& general, json& legion)> damage;
  };
  const Case cases[] = {
      {"null", [](json& g, json& l) { g["listEquip"] = nullptr; g["listSkill"] = nullptr; l["listEquip"] = nullptr; }},
      {"missing", [](json& g, json& l) { g.erase("listEquip"); g.erase("listSkill"); l.erase("listEquip"); }},
      {"short", [](json& g, json& l) {
         // Shortening keeps just enough entries to reach the piece worn: two for the general,
         // whose piece is in slot 1, and three for the legion, whose piece is in slot 2.
         g["listEquip"] = json::array({nullptr, g["listEquip"][1]});
         g["listSkill"] = json::array();
         l["listEquip"] = json::array({nullptr, nullptr, l["listEquip"][2]});
       }},
  };
  // Makes a piece of equipment for a chosen slot: attributeIndex is the slot it belongs to, and
  // the pieces below are put in the slot of the same number.
  auto piece = [](int attributeIndex) {
    auto g = std::make_shared<DataGoods>();
    g->type类型 = "装备";
    g->name = "黑铁剑";
    g->attributeIndex = attributeIndex;
    return g;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir caseDir;
    {
      Game g(caseDir);
      DataManager& dm = g.Start();
      dm.listTeam->push_back(Recruit("赵云"));
      (*dm.listTeam->back()->listEquip)[1] = piece(1);
      // This constructor is given no skill list, in contrast to the one used for a general, so a
      // legion has none even before the damage is done.
      auto legion = std::make_shared<DataCha>("步兵", 1, 0, 10, 2, 1, 10, 2, 1, 1.0f, 2.0f, MakeList<DataAttribute>(9),
                                              MakeList<DataGoods>(9), false);
      (*legion->listEquip)[2] = piece(2);
      dm.list军团->push_back(legion);
      g.Close();
      json team = json::parse(*g.save->Get("listTeam"));
      json legions = json::parse(*g.save->Get("list军团"));
      // The damage is applied to the text saved by Close and written back afterwards, so no later
      // save of this run can undo it.
      c.damage(team[0], legions[0]);
      ASSERT_TRUE(g.save->WriteAll({{"listTeam", team.dump()}, {"list军团", legions.dump()}}));
    }
    Log::ClearHistory();
    Game g(caseDir);
    DataManager& dm = g.Start();
    EXPECT_TRUE(Quarantined().empty());
    DataCha& general = *(*dm.listTeam)[0];
    DataCha& legion = *(*dm.list军团)[0];
    // The three lists must exist before their sizes are read, since two of the cases leave nothing
    // to load them from.
    ASSERT_TRUE(general.listEquip && general.listSkill && legion.listEquip);
    EXPECT_EQ(general.listEquip->size(), 9u);
    EXPECT_EQ(general.listSkill->size(), 1u);
    EXPECT_EQ(legion.listEquip->size(), 9u);
    EXPECT_EQ(legion.listSkill, nullptr);  // a legion never has a skill slot
    // Only the shortened lists still contained the pieces. In the other two cases the slots come
    // back, but there is nothing left to put in them.
    if (std::string(c.name) == "short") {
      ASSERT_NE((*general.listEquip)[1], nullptr);
      ASSERT_NE((*legion.listEquip)[2], nullptr);
    }
    // Slot 4 lies past the end of both shortened lists, which had two and three entries, so
    // finding a target there shows that the restored slots are usable.
    EXPECT_TRUE(roster::GeneralTarget(*piece(4), general));
    EXPECT_TRUE(roster::LegionTarget(ShippedContent(), *piece(4), legion));
    bool logged = false;
    for (const auto& line : Log::History()) logged = logged || line.find("listTeam 赵云") != std::string::npos;
    EXPECT_TRUE(logged);

    // The mended lists are written at the next save.
    g.world.Pause(true);
    EXPECT_EQ(json::parse(*g.save->Get("listTeam"))[0]["listEquip"].size(), 9u);
    EXPECT_EQ(json::parse(*g.save->Get("list军团"))[0]["listEquip"].size(), 9u);
  }
}

TEST_F(DataManagerTest, StoreFileOfRandomBytesStartsANewGameAndIsKept) {
  // The seed is fixed and mt19937 gives the same sequence everywhere, so each run tests the same
  // 5000 bytes.
  std::mt19937 rng(3);
  std::string noise(5000, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  TempDir::WriteBytes(dir.File("save.db"), noise);

  DataManager& dm = Run().Start();
  EXPECT_EQ(dm.Player().money, 10000);
  ASSERT_EQ(Quarantined().size(), 1u);
  // The unreadable file is kept byte for byte under its new name, so it was moved or copied before
  // the new store was created.
  EXPECT_EQ(TempDir::ReadBytes(dir.File(Quarantined()[0])), noise);
  game->Close();
  // A new store has taken the old name and accepts the save made on closing.
  EXPECT_EQ((*Stored("listPlayer"))[0]["money"], 10000);
}

// --- the catalogue --------------------------------------------------------------------------

TEST_F(DataManagerTest, CatalogueTablesComeInTheirOrder) {
  DataManager& dm = Run().Start();
  // The goods come from the two sprites registered by Game, not from the full generated set, which
  // keeps the expected list short.
  EXPECT_EQ(dm.arraySpriteGoods, (std::vector<std::string>{"黑铁剑", "宝箱0"}));
  EXPECT_EQ(dm.listSpriteLevel, (std::vector<std::string>{"品阶0", "品阶1", "品阶2", "品阶3", "品阶4"}));
  EXPECT_EQ(dm.listAttributeType,
            (std::vector<std::string>{"生命", "攻击", "防御", "暴击", "抗暴", "命中", "闪避", "破击", "格挡"}));
  const std::vector<std::string> kinds = {"腰带", "剑",   "刀",   "斧",   "枪",   "弓",  "盔甲",
                                          "护手", "头盔", "戒指", "靴子", "项链", "盾牌"};
  EXPECT_EQ(dm.listEquipType种类, kinds);

  // The content has ten legions, but the developer one, 石像鬼, is left out of the catalogue, so nine
  // remain.
  ASSERT_EQ(dm.list军团Data->size(), 9u);
  const char* legions[] = {"尖刺龟", "蟹将军", "史莱姆", "骷髅怪", "蝙蝠", "胖龙", "狼战士", "恶魔", "神箭手"};
  for (int i = 0; i < 9; ++i) {
    const DataCha& t = *(*dm.list军团Data)[i];
    EXPECT_EQ(t.name, legions[i]);
    EXPECT_EQ(t.attackSpeed, 0.0f);
    // Index 8 is 神箭手, the only one of these templates that attacks from a distance of 10; the
    // others use 2.
    EXPECT_EQ(t.attackDistance, i == 8 ? 10.0f : 2.0f);
  }
  EXPECT_EQ((*dm.list军团Data)[0]->baseHP, 40);
  EXPECT_EQ((*dm.list军团Data)[7]->baseAT, 5);

  ASSERT_EQ(dm.listSkill->size(), 3u);
  EXPECT_EQ((*dm.listSkill)[0]->name, "旋风斩");
  EXPECT_EQ((*dm.listSkill)[1]->伤害百分比, 500);
  EXPECT_EQ((*dm.listSkill)[2]->描述, "20%几率恢复自身生命,相当于最大生命的百分之30");
  for (const auto& s : *dm.listSkill) {
    EXPECT_EQ(s->type类型, "主动技能");
    EXPECT_FALSE(s->isStackable);
    EXPECT_EQ(s->amount, 1);
    EXPECT_EQ(s->触发百分比, 20);
  }
}

TEST_F(DataManagerTest, EquipmentCatalogueHasEveryKindOnceInEachGrade) {
  DataManager& dm = Run().Start();
  ASSERT_EQ(dm.listEquip_All.size(), 5u);
  // The lists are reachable by name and by grade number, where 0 is D and 4 is S, and both ways
  // lead to the same list.
  EXPECT_EQ(dm.listEquip_All[0], dm.listEquip_D);
  EXPECT_EQ(dm.listEquip_All[4], dm.listEquip_S);

  // Inside a grade the five weapons come first. This differs from the list of kinds, which begins
  // with 腰带, so an index into one must not be used in the other.
  const char* order[] = {"剑", "刀", "斧", "枪", "弓", "腰带", "盔甲", "护手", "头盔", "戒指", "靴子", "项链", "盾牌"};
  // The five weapon kinds share slot 1, so only one of them can be worn at a time; each other kind
  // has a slot to itself.
  const std::map<std::string, int> slot = {{"腰带", 0}, {"剑", 1},   {"刀", 1},   {"斧", 1},   {"枪", 1},
                                           {"弓", 1},   {"盔甲", 2}, {"护手", 3}, {"头盔", 4}, {"戒指", 5},
                                           {"靴子", 6}, {"项链", 7}, {"盾牌", 8}};
  struct Grade {
    const char* prefix;
    // Each pair holds the base figure for 品阶 and then the one for 品质, so a gold weapon has 20 and
    // 10.
    int weapon[2], belt[2], other[2];
    float swordSpecial, otherSpecial;
  };
  const Grade grades[] = {{"黑铁", {10, 2}, {50, 10}, {5, 1}, 0.1f, 5},
                          {"青铜", {12, 4}, {60, 12}, {6, 2}, 0.2f, 10},
                          {"白银", {14, 6}, {70, 14}, {7, 3}, 0.3f, 15},
                          {"铂金", {16, 8}, {80, 16}, {8, 4}, 0.4f, 20},
                          {"黄金", {20, 10}, {100, 20}, {10, 5}, 0.5f, 30}};
  for (int g = 0; g < 5; ++g) {
    const auto& list = *dm.listEquip_All[g];
    ASSERT_EQ(list.size(), 13u);
    for (int i = 0; i < 13; ++i) {
      SCOPED_TRACE(std::to_string(g) + " " + order[i]);
      const DataGoods& e = *list[i];
      std::string kind = order[i];
      bool weapon = i < 5;
      EXPECT_EQ(e.type种类, kind);
      EXPECT_EQ(e.type类型, weapon ? "武器" : kind);
      EXPECT_EQ(e.name, std::string(grades[g].prefix) + kind);
      EXPECT_TRUE(e.isStackable);
      EXPECT_EQ(e.amount, 1);
      EXPECT_EQ(e.level, 1);
      EXPECT_EQ(e.品阶, g);
      EXPECT_EQ(e.品质, 0);
      EXPECT_EQ(e.attribute, 0);
      EXPECT_EQ(e.price, 0);
      EXPECT_EQ(e.attributeIndex, slot.at(kind));
      EXPECT_EQ(e.listAttribute附加, nullptr);
      // Weapons are decided first, then the belt, and everything else shares one row. In gold the
      // bases are 20 for a sword, 100 for a belt and 10 for a ring.
      const int* base = weapon ? grades[g].weapon : kind == "腰带" ? grades[g].belt : grades[g].other;
      EXPECT_EQ(e.attributeBase品阶, base[0]);
      EXPECT_EQ(e.attributeBase品质, base[1]);
      if (!weapon) {
        EXPECT_EQ(e.attackSpeed, 0.0f);
        EXPECT_EQ(e.attribute特殊Type, std::nullopt);
        // What follows applies to weapons only; other kinds have just been checked to have no
        // speed and no special.
        continue;
      }
      EXPECT_EQ(e.attackSpeed, 1.0f);
      EXPECT_EQ(e.attackDistance, kind == "弓" ? 10.0f : kind == "枪" ? 3.0f : 2.0f);
      // The bow has 10 in every grade, the sword its own small figures, and the remaining weapons
      // share a column. In gold that gives 10 for the bow, 0.5 for the sword and 30 for the axe.
      EXPECT_EQ(e.attribute特殊, kind == "弓" ? 10.0f : kind == "剑" ? grades[g].swordSpecial : grades[g].otherSpecial);
    }
  }
  const DataGoods& gold = *(*dm.listEquip_All[4])[0];
  EXPECT_EQ(gold.name, "黄金剑");
  EXPECT_EQ((*dm.listEquip_S)[1]->attribute特殊Type, "暴击");
  EXPECT_EQ((*dm.listEquip_S)[4]->attribute特殊Type, "攻击距离");

  dm.InitDataNoSave();  // runs once: a second call appends nothing
  EXPECT_EQ(dm.listEquip_D->size(), 13u);
  EXPECT_EQ(dm.listEquip_All.size(), 5u);
  EXPECT_EQ(dm.listSkill->size(), 3u);
  EXPECT_EQ(dm.listAttributeType.size(), 9u);
}

TEST_F(DataManagerTest, CatalogueLookUps) {
  DataManager& dm = Run().Start();
  EXPECT_EQ(AttributeName(dm, 8), "格挡");
  // The nine names take indices 0 to 8, so 9 is the first one past the end and yields an empty
  // name instead of reading beyond the list.
  EXPECT_EQ(AttributeName(dm, 9), "");
  ASSERT_TRUE(CatalogueEquip(dm, 4, "盾牌"));
  EXPECT_EQ(CatalogueEquip(dm, 4, "盾牌")->name, "黄金盾牌");
  EXPECT_EQ(CatalogueEquip(dm, 0, "弓"), (*dm.listEquip_D)[4]);
  // A grade past the last one and a kind that does not exist both give null, so callers must check
  // the result.
  EXPECT_EQ(CatalogueEquip(dm, 5, "剑"), nullptr);
  EXPECT_EQ(CatalogueEquip(dm, 1, "锤"), nullptr);
  EXPECT_EQ(SkillByName(dm, "命疗术"), (*dm.listSkill)[2]);
  EXPECT_EQ(SkillByName(dm, "无名"), nullptr);
  EXPECT_EQ(LegionTemplate(dm, 8)->name, "神箭手");
  // The developer legion is not placed after the nine templates, so the first index past them
  // yields nothing.
  EXPECT_EQ(LegionTemplate(dm, 9), nullptr);
  ASSERT_TRUE(GoodsIcon(dm, std::string("宝箱0")));
  EXPECT_EQ(*GoodsIcon(dm, std::string("宝箱0")), "宝箱0");
  EXPECT_EQ(GoodsIcon(dm, std::string("宝箱4")), nullptr);

  // Queued values are handed out in order: 12, the last valid index of 13 kinds, goes to the
  // equipment draw and 1 to the skill draw.
  Random::Queue({12, 1});
  EXPECT_EQ(RandomEquipKindIndex(dm), 12);
  EXPECT_EQ(RandomSkill(dm), (*dm.listSkill)[1]);

  // Uniform over the 13 kinds and the 3 skills.
  Random::Seed(99);
  std::vector<int> kinds(13), skills(3);
  const int draws = 13000;
  for (int i = 0; i < draws; ++i) {
    int k = RandomEquipKindIndex(dm);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 13);
    ++kinds[k];
    const auto s = RandomSkill(dm);
    // A result that is neither of the first two skills is counted as the third, so the three
    // counts always add up to the number of draws.
    ++skills[s == (*dm.listSkill)[0] ? 0 : s == (*dm.listSkill)[1] ? 1 : 2];
  }
  // About 1000 draws are expected for each kind. Chance spreads that by roughly 30, so a margin of
  // 150 accepts an even draw but catches a kind that is clearly favoured or left out.
  for (int n : kinds) EXPECT_NEAR(n, draws / 13, 150);
  // The same reasoning gives about 4333 for each skill with a spread of roughly 54, hence the
  // wider margin of 300.
  for (int n : skills) EXPECT_NEAR(n, draws / 3, 300);
}

}  // namespace
