// The preferences that stand for game state move from the preference file into the save once,
// and are written with the save from then on; settings stay in their file.
#include <gtest/gtest.h>

#include "platform/store/PrefStore.h"
#include "platform/store/SaveStore.h"
#include "state/GamePrefs.h"
#include "support/TempDir.h"

namespace {

// A preference file as the last version left it: settings and state side by side.
void WriteOldPrefs(const TempDir& dir) {
  auto p = PrefStore::Open(dir.File("prefs.db"));
  p->SetString("Name", "刘备");
  p->SetFloat("audio", 0.25f);
  p->SetString("5807396", "5807396");
  p->SetInt("reward次数", 3);
  p->SetString("首次招募武将", "首次招募武将");
  p->Flush();
}

TEST(GamePrefsTest, TheFirstStartMovesTheStateKeysIntoTheSaveAndLeavesTheSettings) {
  TempDir dir;
  WriteOldPrefs(dir);
  {
    auto save = SaveStore::Open(dir.File("save.db"));
    auto file = PrefStore::Open(dir.File("prefs.db"));
    GamePrefs prefs(*file);
    prefs.TakeOver(*save);
    EXPECT_EQ(prefs.GetString("Name"), "刘备");
    EXPECT_EQ(prefs.GetInt("reward次数"), 3);
    EXPECT_TRUE(prefs.HasKey("5807396"));
    EXPECT_FALSE(prefs.StateChanged()) << "what moved is already in the save";
  }
  auto file = PrefStore::Open(dir.File("prefs.db"));
  EXPECT_EQ(file->Values(), (PrefMap{{"Name", std::string("刘备")}, {"audio", 0.25}}));
  auto kept = SaveStore::Open(dir.File("save.db"))->GetPrefs();
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, (PrefMap{{"5807396", std::string("5807396")},
                            {"reward次数", std::int64_t{3}},
                            {"首次招募武将", std::string("首次招募武将")}}));
}

TEST(GamePrefsTest, AMoveCutShortBetweenItsTwoStepsLeavesTheSaveInCharge) {
  TempDir dir;
  WriteOldPrefs(dir);
  // The copy reached the save and the game then played on (a fourth video) before the kill
  // that kept the delete from the preference file.
  const PrefMap kCopied = {{"reward次数", std::int64_t{4}}};
  ASSERT_TRUE(SaveStore::Open(dir.File("save.db"))
                  ->WriteAll({}, &kCopied));
  auto save = SaveStore::Open(dir.File("save.db"));
  auto file = PrefStore::Open(dir.File("prefs.db"));
  GamePrefs prefs(*file);
  prefs.TakeOver(*save);
  EXPECT_EQ(prefs.GetInt("reward次数"), 4);
  EXPECT_FALSE(prefs.HasKey("5807396")) << "the save's copy is the whole state";
  EXPECT_EQ(file->Values(), (PrefMap{{"Name", std::string("刘备")}, {"audio", 0.25}})) << "the leftovers are deleted";
}

TEST(GamePrefsTest, AStateKeyIsCommittedWithTheSaveAndASettingInItsFile) {
  TempDir dir;
  auto save = SaveStore::Open(dir.File("save.db"));
  auto file = PrefStore::Open(dir.File("prefs.db"));
  GamePrefs prefs(*file);
  prefs.TakeOver(*save);
  int commits = 0;
  prefs.SetCommitState([&] {
    ++commits;
    save->WriteAll({}, &prefs.StateValues());
    prefs.StateHandedToSave();
  });
  prefs.SetString("春风十里", "春风十里");
  prefs.SetFloat("audio", 0.5f);
  prefs.Flush();
  prefs.Flush();  // nothing changed since
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(SaveStore::Open(dir.File("save.db"))->GetPrefs(), (PrefMap{{"春风十里", std::string("春风十里")}}));
  EXPECT_EQ(PrefStore::Open(dir.File("prefs.db"))->Values(), (PrefMap{{"audio", 0.5}}));
  prefs.DeleteAll();
  prefs.Flush();
  EXPECT_EQ(SaveStore::Open(dir.File("save.db"))->GetPrefs(), PrefMap{}) << "the developer key clears both";
}

}  // namespace
