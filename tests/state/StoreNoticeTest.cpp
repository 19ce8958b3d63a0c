// What the player is told about the stores: the damaged file that was moved aside, once, on
// the start screen; and, on every screen while it lasts, that progress cannot be saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include <nlohmann/json.hpp>

#include "platform/store/SaveStore.h"
#include "state/StoreNotice.h"
#include "support/Harness.h"

namespace {

TEST(StoreNotice, TheStartScreenNamesTheDamagedFileOnceARun) {
  GameHarness h;
  EXPECT_FALSE(h.visible("StoreNotice.textNotice"));
  h.restart();
  TempDir::WriteBytes(h.dataDir() + "/save.db", "not a save at all");
  // The file is damaged while the game is closed; the next start finds it.
  h.restart();
  ASSERT_TRUE(h.visible("StoreNotice.textNotice"));
  const std::string said = h.text("StoreNotice.textNotice");
  EXPECT_TRUE(std::regex_match(said, std::regex("save\\.db 无法读取，已移到 save\\.db\\.damaged-\\d{8}-\\d{6}，游戏以能读取的部分继续")))
      << said;
  ASSERT_TRUE(h.run("scene GameMain\nscene Start\n").ok);
  EXPECT_FALSE(h.visible("StoreNotice.textNotice"));
}

TEST(StoreNotice, TheStartScreenSaysOnceThatADamagedItemWasSetAside) {
  GameHarness h;
  h.restart();
  nlohmann::json bag(130, nullptr);
  bag[4] = {{"type类型", "宝箱"}, {"type种类", "刀"}, {"isStackable", true}, {"amount", "3"}, {"name", "宝箱1"}};
  ASSERT_TRUE(SaveStore::Open(h.dataDir() + "/save.db")->WriteAll({{"listInventory", bag.dump()}}));
  h.restart();
  const std::string said = h.text("StoreNotice.textNotice");
  EXPECT_TRUE(std::regex_match(
      said, std::regex("存档中有一件损坏的物品无法读取，已放在一边，其余照常（原存档的副本：save\\.db\\.damaged-\\d{8}-\\d{6}）")))
      << said;
  ASSERT_TRUE(h.run("scene GameMain\nscene Start\n").ok);
  EXPECT_FALSE(h.visible("StoreNotice.textNotice"));
}

TEST(StoreNotice, EveryScreenSaysWhileProgressCannotBeSaved) {
  GameHarness h;
  h.restart();
  // A save file that is a folder can be neither read nor written, whoever runs the game.
  std::filesystem::remove(h.dataDir() + "/save.db");
  std::filesystem::create_directory(h.dataDir() + "/save.db");
  h.restart();
  EXPECT_EQ(h.text("StoreNotice.textNotice"), StoreNotice::kCannotSave);
  ASSERT_TRUE(h.run("scene GameMain\n").ok);
  EXPECT_EQ(h.text("StoreNotice.textNotice"), StoreNotice::kCannotSave);
  // Once the folder is a file's place again, the next save point gets through and the line goes.
  std::filesystem::remove(h.dataDir() + "/save.db");
  // A preference flush is a save point (the state goes first).
  ASSERT_TRUE(h.run("set state.listPlayer[0].money 5\nset prefs.marker 1\nframes 1\n").ok);
  EXPECT_FALSE(h.visible("StoreNotice.textNotice"));
}

}  // namespace
