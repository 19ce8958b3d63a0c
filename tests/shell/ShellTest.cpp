// The start screen, the tutorial, the tab bar, the lock covers, the tip line, the volume and
// the developer reset key, driven as a player would through the headless game.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/ui/Widgets.h"
#include "shell/BottomCtl.h"
#include "shell/UnlockCtl.h"
#include "shell/开始Panel.h"
#include "state/AudioManager.h"
#include "state/DataManager.h"
#include "state/Game.h"
#include "state/GameManager.h"
#include "state/StateJson.h"
#include "state/TipsTextCtl.h"
#include "support/Harness.h"

namespace {

// A new player types a name and reaches the main screen.
void EnterMainScreen(GameHarness& h, const std::string& name = "测试玩家") {
  // Fits a first start only: a stored name locks the field, so tests that restart press Begin
  // themselves. The tutorial is still open afterwards, and tests that go on to use the tabs close
  // it first.
  ASSERT_TRUE(h.type("开始Panel.input名字", name));
  ASSERT_TRUE(h.press("开始Panel.buttonBegin"));
  h.frames(1);
  ASSERT_EQ(h.world().SceneName(), "GameMain");
}

// Whether the node at this path from a top-level node is shown.
bool Shown(GameHarness& h, const std::string& path) {
  // A path that leads to no node counts as not shown, so a false result does not tell whether the
  // path itself is right.
  Node* n = h.world().FindNode(path);
  return n && n->ActiveInHierarchy();
}

// Builds a unit by hand, without the recruiting rules, with its attribute, equipment and skill
// lists filled in so that it can be stored and compared as part of the state. It serves as a
// legion too, since both kinds are DataCha.
Ref<DataCha> SomeGeneral(const std::string& name) {
  auto g = std::make_shared<DataCha>();
  g->name = name;
  g->level = 1;
  g->listAttribute = MakeList<DataAttribute>();
  for (int i = 0; i < 9; ++i) g->listAttribute->push_back(std::make_shared<DataAttribute>(i, 0));
  g->listEquip = MakeList<DataGoods>(9);
  g->listSkill = MakeList<DataGoods>(1);
  return g;
}

TEST(StartScreen, FirstStartAsksForANameAndBeginAppearsOnlyWithOne) {
  GameHarness h;
  EXPECT_EQ(h.text("开始Panel.input名字"), "");
  EXPECT_EQ(h.value("开始Panel.input名字.interactable"), "true");
  EXPECT_FALSE(h.visible("开始Panel.buttonBegin"));

  ASSERT_TRUE(h.type("开始Panel.input名字", "曹"));
  EXPECT_TRUE(h.visible("开始Panel.buttonBegin"));
  // Begin follows the field in both directions: emptying it hides the button again.
  ASSERT_TRUE(h.type("开始Panel.input名字", ""));
  EXPECT_FALSE(h.visible("开始Panel.buttonBegin"));
  EXPECT_FALSE(h.press("开始Panel.buttonBegin"));  // hidden: a player cannot press it

  ASSERT_TRUE(h.type("开始Panel.input名字", "曹"));  // one character is a name
  ASSERT_TRUE(h.press("开始Panel.buttonBegin"));
  h.frames(1);
  EXPECT_EQ(h.world().SceneName(), "GameMain");
  EXPECT_EQ(h.value("prefs.Name"), "曹");
}

TEST(MainScreen, TopBarShowsTheNewGame) {
  GameHarness h;
  EnterMainScreen(h);
  EXPECT_EQ(h.text("TopInfo.textName"), "测试玩家");
  EXPECT_EQ(h.text("TopInfo.textMoney"), "10,000");
  // Green at 10,000; the currency test below sees white at 999.
  EXPECT_EQ(h.value("TopInfo.textMoney.color"), "0,1,0,1");
  EXPECT_EQ(h.text("TopInfo.textGem"), "100");
  EXPECT_EQ(h.text("TopInfo.textLevel"), "等级:1");
  EXPECT_EQ(h.text("TopInfo.textExp"), "经验:0/5");
  EXPECT_EQ(h.text("TopInfo.textVip"), "VIP 0");
}

TEST(MainScreen, TopBarWithoutAStoredNameAndWithSomeExperience) {
  GameHarness h;
  // Jumping straight to the scene skips the start screen, so no name has been stored and the bar
  // falls back to its default one.
  ASSERT_TRUE(h.run("set state.listPlayer[0].exp 3\nscene GameMain").ok);
  EXPECT_EQ(h.text("TopInfo.textName"), "呆狗瞪目");
  EXPECT_EQ(h.text("TopInfo.textExp"), "经验:3/5");
}

TEST(MainScreen, ClosingAndStartingAgainBringsEverythingBack) {
  GameHarness h;
  EnterMainScreen(h);
  ASSERT_TRUE(h.press("新手Panel.btSure"));
  ASSERT_TRUE(h.slide("AudioManager.slider", 0.25f));
  // One change of each kind: a player field, a new object in a list, and a formation slot, which
  // holds the general's name rather than the general.
  DataManager::Instance->Player().money = 4321;
  DataManager::Instance->listTeam->push_back(SomeGeneral("关羽"));
  (*DataManager::Instance->list布阵)[7] = "关羽";
  // Taken as JSON so that the state after the restart can be compared by content. Nothing here
  // calls Save(): the restart itself has to keep changes made directly to the state.
  const auto before = StateToJson(*DataManager::Instance);

  h.restart();
  // The manager is reached through Instance again, not through a reference kept from before the
  // restart.
  EXPECT_EQ(StateToJson(*DataManager::Instance), before);
  // The stored name is shown, locked, and Begin is there at once.
  EXPECT_EQ(h.text("开始Panel.input名字"), "测试玩家");
  EXPECT_EQ(h.value("开始Panel.input名字.interactable"), "false");
  EXPECT_TRUE(h.visible("开始Panel.buttonBegin"));
  EXPECT_FLOAT_EQ(AudioManager::Instance->audioBg->Volume(), 0.25f);
  ASSERT_TRUE(h.press("开始Panel.buttonBegin"));
  h.frames(1);
  EXPECT_FALSE(h.visible("新手Panel.btSure"));
  EXPECT_EQ(h.text("TopInfo.textMoney"), "4,321");
}

TEST(Tutorial, ShowsUntilConfirmedOnceThenNeverAgain) {
  GameHarness h;
  EnterMainScreen(h);
  EXPECT_TRUE(h.visible("新手Panel.btSure"));
  ASSERT_TRUE(h.run("scene GameMain").ok);  // entering the screen again: still there
  EXPECT_TRUE(h.visible("新手Panel.btSure"));
  // Counted from here so that the confirmation is seen to play exactly one click, whatever was
  // played on the way in.
  const int clicks = AudioManager::Instance->audioUI->PlayCount();
  ASSERT_TRUE(h.press("新手Panel.btSure"));
  EXPECT_FALSE(h.visible("新手Panel.btSure"));
  EXPECT_EQ(AudioManager::Instance->audioUI->PlayCount(), clicks + 1);
  EXPECT_EQ(h.value("prefs.新手引导"), "新手引导");
  ASSERT_TRUE(h.run("scene GameMain").ok);
  EXPECT_FALSE(h.visible("新手Panel.btSure"));
}

TEST(TabBar, EachTabShowsItsPageAndTheLeaderboardTabUploadsEachTimeItIsSwitchedOn) {
  GameHarness h;
  EnterMainScreen(h);
  ASSERT_TRUE(h.press("新手Panel.btSure"));
  auto* bottom = h.world().FindComponent<BottomCtl>();
  ASSERT_NE(bottom, nullptr);
  ASSERT_EQ(bottom->listToggle.size(), 9u);
  int uploads = 0;
  // Takes the place of any handler set before, so the test counts the calls itself.
  bottom->on排行榜Tab = [&] { ++uploads; };

  const int clicks = AudioManager::Instance->audioUI->PlayCount();
  ASSERT_TRUE(h.press("BottomCtl.listToggle[8]"));
  EXPECT_EQ(uploads, 1);
  EXPECT_TRUE(Shown(h, "GameMain/Pages/排行榜"));
  EXPECT_FALSE(Shown(h, "GameMain/Pages/魔塔"));
  ASSERT_TRUE(h.press("BottomCtl.listToggle[8]"));  // already on: nothing switches on
  EXPECT_EQ(uploads, 1);
  ASSERT_TRUE(h.press("BottomCtl.listToggle[5]"));  // switching 8 off uploads nothing
  EXPECT_EQ(uploads, 1);
  EXPECT_TRUE(Shown(h, "GameMain/Pages/背包"));
  ASSERT_TRUE(h.press("BottomCtl.listToggle[8]"));
  EXPECT_EQ(uploads, 2);
  // Four presses but three clicks: 8, 5 and 8 switched a tab on, while the second press on 8
  // changed nothing and stayed silent.
  EXPECT_EQ(AudioManager::Instance->audioUI->PlayCount(), clicks + 3);
  EXPECT_EQ(AudioManager::Instance->audioUI->clip, "click");
}

TEST(LockCovers, GeneralPagesOpenWithTheFirstGeneralAndTheLegionPageWithTheFirstLegion) {
  GameHarness h;
  EnterMainScreen(h);
  ASSERT_TRUE(h.press("新手Panel.btSure"));
  // Moves away from the first four tabs, so that each press in the loop really switches its page
  // on and its cover is decided anew.
  ASSERT_TRUE(h.press("BottomCtl.listToggle[4]"));
  // In tab order, as the loop index picks both the tab and the page name.
  const char* covered[] = {"魔塔", "布阵", "队伍", "军团"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(h.press("BottomCtl.listToggle[" + std::to_string(i) + "]"));
    EXPECT_TRUE(Shown(h, std::string("GameMain/Pages/") + covered[i] + "/Unlock")) << covered[i];
  }

  // Added behind the game's back; the cover notices when its page is next shown.
  DataManager::Instance->listTeam->push_back(SomeGeneral("关羽"));
  ASSERT_TRUE(h.press("BottomCtl.listToggle[2]"));  // 队伍
  EXPECT_FALSE(Shown(h, "GameMain/Pages/队伍/Unlock"));
  ASSERT_TRUE(h.press("BottomCtl.listToggle[3]"));  // 军团: generals, but no legion yet
  EXPECT_TRUE(Shown(h, "GameMain/Pages/军团/Unlock"));

  auto legion = SomeGeneral("尖刺龟");
  DataManager::Instance->list军团->push_back(legion);
  EXPECT_TRUE(Shown(h, "GameMain/Pages/军团/Unlock"));  // decided when the cover is shown
  // Leaving and coming back is what makes the cover look at the legions again.
  ASSERT_TRUE(h.press("BottomCtl.listToggle[4]"));
  ASSERT_TRUE(h.press("BottomCtl.listToggle[3]"));
  EXPECT_FALSE(Shown(h, "GameMain/Pages/军团/Unlock"));
}

TEST(LockCovers, OtherFeaturesOpenAtTheirTeamLevel) {
  GameHarness h;
  EnterMainScreen(h);
  Node* page = h.world().FindNode("GameMain/Pages/福利");
  ASSERT_NE(page, nullptr);
  // A cover of the test's own, so that the level it opens at is known here: 9 keeps it closed, 10
  // is already enough.
  Node& coverNode = page->AddChild("LevelCover");
  auto& cover = coverNode.Add<UnlockCtl>();
  cover.type = "福利";
  cover.unlockLevel = 10;

  const std::pair<int, bool> cases[] = {{9, false}, {10, true}, {11, true}};
  for (auto [level, opens] : cases) {
    DataManager::Instance->Player().levelTeam = level;
    // An earlier case may have opened the cover by switching it off, so it is put back before the
    // page is hidden and shown. Without this the case for 11 would pass on the result of the case
    // for 10.
    coverNode.SetActive(true);
    page->SetActive(false);
    page->SetActive(true);  // the page is shown again
    EXPECT_EQ(!coverNode.activeSelf(), opens) << level;
  }
}

TEST(TipLine, HidesOneSecondAfterItAppearsAndANewTipDoesNotRestartTheSecond) {
  GameHarness h;
  EnterMainScreen(h);
  GameManager::Instance->TipsText("银两不足");
  EXPECT_TRUE(h.visible("GameManager.tipsTextCtl"));
  EXPECT_EQ(h.text("TipsTextCtl.textContent"), "银两不足");
  h.seconds(0.5);
  GameManager::Instance->TipsText("宝石不足");
  EXPECT_EQ(h.text("TipsTextCtl.textContent"), "宝石不足");
  // 0.9 seconds after the first tip it still shows; at 1.05 it is gone. Had the second tip
  // restarted the second, the line would stay until 1.5.
  h.seconds(0.4);
  EXPECT_TRUE(h.visible("GameManager.tipsTextCtl"));
  h.seconds(0.15);
  EXPECT_FALSE(h.visible("GameManager.tipsTextCtl"));
}

TEST(Currency, ChangesGoThroughTheCoordinatorAndAlwaysRefreshTheBar) {
  GameHarness h;
  EnterMainScreen(h);
  GameManager& gm = *GameManager::Instance;
  DataPlayer& p = DataManager::Instance->Player();
  p.money = 999;  // changed behind the bar's back: the next refresh shows it
  // Adding 0 changes no silver but still refreshes the bar.
  gm.UpdateMoney("add", 0);
  EXPECT_EQ(h.text("TopInfo.textMoney"), "999");
  EXPECT_EQ(h.value("TopInfo.textMoney.color"), "1,1,1,1");
  // An unknown operation leaves the balance alone.
  gm.UpdateMoney("multiply", 5);
  EXPECT_EQ(p.money, 999);
  gm.UpdateMoney("add", 1);
  EXPECT_EQ(h.text("TopInfo.textMoney"), "1,000");
  gm.UpdateMoney("subtract", 1000);
  EXPECT_EQ(p.money, 0);
  gm.UpdateGem("add", 50);
  EXPECT_EQ(h.text("TopInfo.textGem"), "150");
  // 150 + INT_MAX does not fit in an int, so the balance has to stop at INT_MAX instead of
  // wrapping to a negative number.
  gm.UpdateGem("add", INT_MAX);
  EXPECT_EQ(p.gem, INT_MAX);

  // An equal balance pays; a smaller one refuses with the tip and the error sound.
  p.money = 300;
  EXPECT_TRUE(gm.TrySpendMoney(300));
  EXPECT_EQ(p.money, 0);
  // A refusal takes nothing, not even a part of the price.
  EXPECT_FALSE(gm.TrySpendMoney(1));
  EXPECT_EQ(p.money, 0);
  EXPECT_EQ(h.text("TipsTextCtl.textContent"), "银两不足");
  EXPECT_EQ(AudioManager::Instance->audioUI->clip, "error");
  p.gem = 5;
  EXPECT_FALSE(gm.TrySpendGem(6));
  EXPECT_EQ(h.text("TipsTextCtl.textContent"), "宝石不足");
}

TEST(Currency, PayingFromAnyPageGoesThroughTheCoordinatorAndFailsQuietlyWithoutOne) {
  GameHarness h;  // the start screen: no coordinator yet
  ASSERT_EQ(GameManager::Instance, nullptr);
  // Even a price of 0 is refused while there is no coordinator, so a caller must not take a free
  // item as always payable.
  EXPECT_FALSE(game::SpendMoney(0));
  game::Refuse("银两不足");  // nothing to show it on, and nothing breaks
  EnterMainScreen(h);
  DataPlayer& p = DataManager::Instance->Player();
  p.money = 10;
  // The same calls work once the main screen has brought its coordinator: 10 of 10 pays, and the
  // next 1 is refused with tip and sound.
  EXPECT_TRUE(game::SpendMoney(10));
  EXPECT_FALSE(game::SpendMoney(1));
  EXPECT_EQ(p.money, 0);
  EXPECT_EQ(h.text("TipsTextCtl.textContent"), "银两不足");
  EXPECT_EQ(AudioManager::Instance->audioUI->clip, "error");
}

TEST(Volume, StartsAtHalfMovesBothChannelsAndIsKeptForTheNextLaunch) {
  GameHarness h;
  AudioManager& am = *AudioManager::Instance;
  EXPECT_EQ(h.value("AudioManager.slider.value"), "0.5");
  // Both channels equal the slider, so the separate shares for music and effects start out at 1.
  EXPECT_FLOAT_EQ(am.audioBg->Volume(), 0.5f);
  EXPECT_FLOAT_EQ(am.audioUI->Volume(), 0.5f);
  EXPECT_EQ(am.audioBg->clip, "home");  // the launch music plays from the start
  EXPECT_TRUE(am.audioBg->Playing());

  // Zero is the telling value: it must come back as a stored choice and not be taken for a missing
  // one, which would give 0.5 again.
  ASSERT_TRUE(h.slide("AudioManager.slider", 0.0f));
  EXPECT_FLOAT_EQ(am.audioBg->Volume(), 0.0f);
  EXPECT_FLOAT_EQ(am.audioUI->Volume(), 0.0f);
  EXPECT_EQ(h.value("prefs.audio"), "0");
  h.restart();
  EXPECT_FLOAT_EQ(AudioManager::Instance->audioBg->Volume(), 0.0f);
  EXPECT_FLOAT_EQ(AudioManager::Instance->audioUI->Volume(), 0.0f);
}

TEST(Audio, TheOwnerOutlivesScenesAndAnEffectCutsOffThePreviousOne) {
  GameHarness h;
  // Kept across the scene change to compare identity: the main screen must find the same owner,
  // not a new one.
  AudioManager* first = AudioManager::Instance;
  EnterMainScreen(h);
  EXPECT_EQ(AudioManager::Instance, first);
  // The two effects share one channel, so only the later clip remains; the music has a channel of
  // its own.
  first->UI_Equip();
  first->UI_角色升级();
  EXPECT_EQ(first->audioUI->clip, "levelup");
  first->Bg_Fight();
  EXPECT_EQ(first->audioBg->clip, "fight");
  first->Bg_Home();
  EXPECT_EQ(first->audioBg->clip, "home");
}

TEST(DeveloperKeys, DClearsEveryPreferenceAndNothingElse) {
  GameHarness h;
  EnterMainScreen(h);
  ASSERT_TRUE(h.press("新手Panel.btSure"));
  // One preference is a number and one is text, next to the two the game stored itself; D must
  // clear both sorts.
  ASSERT_TRUE(h.run("set prefs.reward次数 3\nset prefs.day \"22\"").ok);
  DataManager::Instance->listTeam->push_back(SomeGeneral("关羽"));
  // The state includes a general, so a reset that went beyond the preferences would show up in the
  // comparison.
  const auto state = StateToJson(*DataManager::Instance);
  // Emptied so that the message found below can only come from this key press.
  Log::ClearHistory();

  ASSERT_TRUE(h.key('D'));
  // A preference that does not exist reads as "null".
  for (const char* key : {"Name", "新手引导", "reward次数", "day"}) EXPECT_EQ(h.value(std::string("prefs.") + key), "null");
  EXPECT_EQ(StateToJson(*DataManager::Instance), state);
  const auto& log = Log::History();
  EXPECT_NE(std::find(log.begin(), log.end(), "数据清除成功"), log.end());
}

TEST(DeveloperKeys, ShippedConfigurationIgnoresD) {
  // Declared before the game and therefore destroyed after it, so the folder outlives the game
  // using it.
  TempDir dir("legions-config");
  const std::string path = dir.File("game.toml");
  // The temporary stream closes at the end of this statement, which puts the whole text in the
  // file before the game reads it.
  std::ofstream(path) << "[developer]\ndeveloper_keys = false\n";
  HarnessOptions o;
  o.configPath = path;
  GameHarness h(o);
  EnterMainScreen(h);
  ASSERT_TRUE(h.key('D'));
  EXPECT_EQ(h.value("prefs.Name"), "测试玩家");
}

}  // namespace

namespace {

// The name as the leaderboard keeps it: up to 32 characters, counted as they are typed,
// never a character the font would show as a replacement mark.
TEST(NameEntry, CountsToThirtyTwoSaysItIsPermanentAndRefusesWhatTheFontCannotDraw) {
  GameHarness h;
  EXPECT_TRUE(h.visible("开始Panel.textNotice"));
  EXPECT_EQ(h.text("开始Panel.textNotice"), 开始Panel::kNotice);
  EXPECT_EQ(h.text("开始Panel.textCount"), "0/32");
  struct Case {
    std::string typed, kept;
    bool refused;
  };
  // Exactly 32 characters but 96 bytes in UTF-8, so a limit counted in bytes would cut it short.
  const std::string thirtyTwo = "曹操孙权刘备关羽张飞赵云马超黄忠诸葛亮周瑜鲁肃吕蒙陆逊司马懿郭嘉";
  // Being cut and being refused are different things: 34 characters typed leave 32 without a
  // message, while a character the font lacks is dropped with one and the rest of the name stays.
  const Case cases[] = {
      {"赵子龙", "赵子龙", false},
      {thirtyTwo + "典韦", thirtyTwo, false},       // the 33rd character and on are cut
      {"Zhao Yun 2", "Zhao Yun 2", false},
      {"赵\xF0\x9F\x98\x80云", "赵云", true},         // an emoji: the font has none
      {"\xF0\x9F\x90\x89", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(h.type("开始Panel.input名字", c.typed));
    EXPECT_EQ(h.text("开始Panel.input名字"), c.kept);
    // The count follows what was kept, not what was typed: the name with the emoji reads 2/32.
    EXPECT_EQ(h.text("开始Panel.textCount"), std::to_string(Utf8Length(c.kept)) + "/32");
    EXPECT_EQ(h.visible("开始Panel.textRefused"), c.refused);
    if (c.refused) { EXPECT_EQ(h.text("开始Panel.textRefused"), 开始Panel::kRefused); }
    // Waits out the message, which also keeps it from reaching into the next case, as all cases
    // share one game.
    h.seconds(开始Panel::kRefusedSeconds + 0.1);
    EXPECT_FALSE(h.visible("开始Panel.textRefused"));
  }
}

TEST(NameEntry, SpacesAroundANameAreDroppedAndSpacesAloneAreNoName) {
  struct Case {
    std::string typed, stored;  // stored "": Begin stays hidden, as for an empty field
  };
  const Case cases[] = {
      {"   ", ""},
      {" \xE3\x80\x80 ", ""},  // the ideographic space too
      {"  赵云 ", "赵云"},
      {"\xE3\x80\x80貂蝉\xE3\x80\x80", "貂蝉"},
      {" Zhao Yun ", "Zhao Yun"},  // a space inside is part of the name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new game for each case, because starting with a name stores it and locks the field.
    GameHarness h;
    ASSERT_TRUE(h.type("开始Panel.input名字", c.typed));
    // The field keeps the spaces as typed; they are dropped only from the name that gets stored.
    ASSERT_EQ(h.text("开始Panel.input名字"), c.typed);
    EXPECT_EQ(h.visible("开始Panel.buttonBegin"), !c.stored.empty());
    // Enter is tried in every case: it must start the game where Begin is shown and do nothing
    // where it is hidden.
    ASSERT_TRUE(h.run("key Enter\nframes 1\n").ok);
    if (c.stored.empty()) {
      EXPECT_FALSE(h.press("开始Panel.buttonBegin"));
      EXPECT_EQ(h.world().SceneName(), "Start");
      EXPECT_EQ(h.value("prefs.Name"), "null");
    } else {
      EXPECT_EQ(h.world().SceneName(), "GameMain");
      EXPECT_EQ(h.value("prefs.Name"), c.stored);
    }
  }
}

TEST(NameEntry, EnterStartsTheGameOnlyWhenBeginIsShown) {
  GameHarness h;
  // The field is still empty, so Begin is hidden and Enter has nothing to start.
  ASSERT_TRUE(h.run("key Enter\nframes 1\n").ok);
  EXPECT_EQ(h.world().SceneName(), "Start");
  ASSERT_TRUE(h.type("开始Panel.input名字", "孙尚香"));
  ASSERT_TRUE(h.run("key Enter\nframes 1\n").ok);
  EXPECT_EQ(h.world().SceneName(), "GameMain");
  EXPECT_EQ(h.value("prefs.Name"), "孙尚香");
  // Later starts: the name is locked, the notice and the count are gone, Enter still starts.
  h.restart();
  // Both belong to choosing a name, which is over once one is stored.
  EXPECT_FALSE(h.visible("开始Panel.textNotice"));
  EXPECT_FALSE(h.visible("开始Panel.textCount"));
  ASSERT_TRUE(h.run("key Enter\nframes 1\n").ok);
  EXPECT_EQ(h.world().SceneName(), "GameMain");
}

}  // namespace
