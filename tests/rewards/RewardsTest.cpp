// Rewarded videos, the daily limit on the network date, VIP rows and gift codes, in a
// headless game whose date comes from a real HTTP server on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/services/Clipboard.h"
#include "platform/services/NetDate.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Widgets.h"
#include "rewards/RewardAdController.h"
#include "rewards/RewardRules.h"
#include "rewards/VipFuLi.h"
#include "state/DataManager.h"
#include "state/GameManager.h"
#include "support/ConfigFile.h"
#include "support/Harness.h"
#include "support/HttpDateServer.h"

namespace {

// The weekday has to agree with the date, because NetDayOf refuses a mismatch. This value gives
// day "24" and date "2026-12-24", which the stored prefs in the panel tests are compared with.
constexpr const char* kToday = "Thu, 24 Dec 2026 12:00:00 GMT";
// Both numbers index BottomCtl.listToggle, so they have to follow the order of the toggles there.
constexpr int kVipTab = 6;
constexpr int kFuLiTab = 7;

// --- the day rules ---------------------------------------------------------------------------

TEST(NetDay, ReadsOnlyWellFormedHttpDates) {
  struct Case {
    const char* text;
    const char* dd;  // nullptr: not a date
    const char* date;
  };
  // The UTC, 25:00 and double-space rows each differ from kToday in a single respect, so a failure
  // points at one check of the parser.
  const Case cases[] = {
      {kToday, "24", "2026-12-24"},
      {"Thu, 29 Feb 2024 12:00:00 GMT", "29", "2024-02-29"},
      {"", nullptr, nullptr},
      {"Fri, 24 Dec 2026 12:00:00 GMT", nullptr, nullptr},   // the weekday does not match
      {"Sat, 29 Feb 2025 12:00:00 GMT", nullptr, nullptr},   // no such day
      {"Thu, 24 Dec 2026 12:00:00 UTC", nullptr, nullptr},
      {"Thu, 24 Dec 2026 25:00:00 GMT", nullptr, nullptr},
      {"Thu,  24 Dec 2026 12:00:00 GMT", nullptr, nullptr},
      {"garbage", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    auto day = NetDayOf(c.text);
    if (!c.dd) {
      EXPECT_FALSE(day) << c.text;
      continue;
    }
    // A fatal check, because the next two lines dereference the optional.
    ASSERT_TRUE(day) << c.text;
    EXPECT_EQ(day->dd, c.dd);
    EXPECT_EQ(day->date, c.date);
  }
}

TEST(NetDay, TheWholeDateDecidesANewDay) {
  // The arguments are the stored day of month, the stored whole date and today. A stored whole
  // date decides the matter; without one the day number is compared, and with neither stored it
  // counts as a new day.
  const NetDay today{"24", "2026-12-24"};
  using S = std::optional<std::string>;
  EXPECT_FALSE(IsNewDay(S("24"), S("2026-12-24"), today));
  EXPECT_TRUE(IsNewDay(S("24"), S("2026-11-24"), today)) << "the same day number a month later";
  EXPECT_TRUE(IsNewDay(S("23"), std::nullopt, today));
  EXPECT_FALSE(IsNewDay(S("24"), std::nullopt, today)) << "a store with only the day of month";
  EXPECT_TRUE(IsNewDay(std::nullopt, std::nullopt, today));
}

// --- the date request against a real server --------------------------------------------------

std::string FetchThroughService(const std::string& url, int timeoutMs) {
  NetDate net;
  // The optional keeps "no answer yet" apart from an empty answer, which is how the service
  // reports a failed request.
  std::optional<std::string> got;
  net.Get(url, timeoutMs, [&](const std::string& d) { got = d; });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The callback runs inside Deliver, so the loop has to keep calling it. The 5 s limit lies above
  // the 3 s time-out the tests pass in, so the service's own time-out is reported first.
  while (!got && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    net.Deliver();
  }
  // EXPECT and not ASSERT, since a fatal gtest check cannot be used in a function that returns a
  // value. The text "(none)" differs from "", so a missing answer cannot pass for an answer
  // without a date.
  EXPECT_TRUE(got) << "no answer from " << url;
  return got.value_or("(none)");
}

TEST(NetDateService, ReadsTheDateHeaderOrNothing) {
  HttpDateServer withDate(HttpDateServer::Mode::Date, kToday);
  EXPECT_EQ(FetchThroughService(withDate.url(), 3000), kToday);
  HttpDateServer noDate(HttpDateServer::Mode::NoDate);
  EXPECT_EQ(FetchThroughService(noDate.url(), 3000), "");
  HttpDateServer error(HttpDateServer::Mode::ErrorStatus, kToday);
  EXPECT_EQ(FetchThroughService(error.url(), 3000), "") << "an error status is no date";
  // An empty URL still has to produce a callback with "". Silence would run into the 5 s limit
  // above and come back as "(none)".
  EXPECT_EQ(FetchThroughService("", 3000), "");
}

TEST(NetDateService, GivesUpAtTheTimeOutAndAnswersOnlyFromDeliver) {
  HttpDateServer silent(HttpDateServer::Mode::Silent);
  NetDate net;
  bool answered = false;
  std::string got = "(none)";
  const auto start = std::chrono::steady_clock::now();
  net.Get(silent.url(), 300, [&](const std::string& d) {
    answered = true;
    got = d;
  });
  // Sleeping 600 ms outlasts the 300 ms time-out, so the request has ended by now, but nobody has
  // called Deliver.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_FALSE(answered) << "the answer waits for the main thread";
  // A request that has ended but not been delivered still counts as pending. OpenVip below relies
  // on this: when Pending() reaches 0, the callback has already run.
  EXPECT_EQ(net.Pending(), 1);
  net.Deliver();
  EXPECT_TRUE(answered);
  // The variable started as "(none)", so the empty string was written by the callback.
  EXPECT_EQ(got, "");
  // About 0.6 s of this is the sleep above. The wide limit tolerates a slow machine but fails if
  // Deliver blocks on the silent server.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// --- the panel ---------------------------------------------------------------------------------

class RewardPages : public ::testing::Test {
 protected:
  // Starts the main screen with the date server's answer; prefs are written before the VIP
  // page opens (the panel reads them when first created).
  void Start(HttpDateServer::Mode mode, const std::string& date,
             std::vector<std::pair<std::string, std::string>> config = {}) {
    h.reset();  // one game at a time: the single instances are per process
    // The old server is replaced after the game that talked to it is gone, and the new one must
    // exist before the config is written, because its url goes into it.
    server = std::make_unique<HttpDateServer>(mode, date);
    // The value is written into the config as a literal, so a string carries its own quotes while
    // the number below goes in bare.
    config.emplace_back("rewards.date_url", "\"" + server->url() + "\"");
    // A short time-out keeps the Silent mode well inside the 5 s that OpenVip waits.
    config.emplace_back("rewards.date_timeout_ms", "500");
    // A harness made here begins with a new record of 100 gems, which the tests that call Start in
    // a loop depend on. To keep the saved record, use h->restart() instead.
    h = std::make_unique<GameHarness>(HarnessOptions{.firstScene = "GameMain", .configPath = ConfigWith(temp, config)});
    ASSERT_TRUE(h->press("新手Panel.btSure"));
  }
  // The value is JSON: a number is passed bare, as 19, and a string with its own quotes, as
  // "\"24\"".
  void Pref(const std::string& key, const std::string& json) {
    ScriptResult r = h->run("set prefs." + key + " " + json);
    ASSERT_TRUE(r.ok) << r.message;
  }
  void Set(const std::string& target, const std::string& value) {
    ScriptResult r = h->run("set " + target + " " + value);
    ASSERT_TRUE(r.ok) << r.message;
  }
  void Tab(int index) {
    ASSERT_TRUE(h->toggle("BottomCtl.listToggle[" + std::to_string(index) + "]", true));
    // The page reacts to its toggle during a frame, so one is run before a caller looks at it.
    h->frames(1);
  }
  // Opens the VIP page and waits (in real time) for the date request to come back.
  void OpenVip() {
    Tab(kVipTab);
    auto* ctl = h->world().FindComponent<RewardAdController>();
    ASSERT_NE(ctl, nullptr);
    NetDate* net = h->world().Service<NetDate>();
    // The reply travels in real time, but it is handed to the game from a frame. The loop
    // therefore needs both the sleep and the frame; game time alone would not bring the answer.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (net->Pending() > 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      h->frames(1);
    }
    // Distinguishes an answered request from a loop that ran out of time, so later checks do not
    // read a panel still waiting for its date.
    ASSERT_EQ(net->Pending(), 0);
    h->frames(1);
  }
  // One paid video, watched to the end and closed.
  void WatchVideo() {
    ASSERT_TRUE(h->press("RewardAdController.btReward"));
    h->seconds(0.7);  // load 0.5 s, then the 0.1 s wait sees it
    ASSERT_TRUE(h->visible("RewardedVideoOverlay")) << "the video plays";
    // The video appeared about 0.6 s after the press, so this brings it to roughly 3.2 s of play,
    // when btClose can be pressed.
    h->seconds(3.1);
    ASSERT_TRUE(h->press("RewardedVideoOverlay.btClose"));
    h->frames(1);
  }
  std::string Tip() { return h->text("GameManager.tipsTextCtl.textContent"); }
  std::string State(const std::string& path) { return h->value("state." + path); }
  // Holds the clip set last, so when one action plays two sounds a test sees the second.
  std::string Sound() { return h->value("AudioManager.audioUI.clip"); }

  TempDir temp{"legions-rewards"};
  std::unique_ptr<HttpDateServer> server;
  std::unique_ptr<GameHarness> h;
};

TEST_F(RewardPages, TheTwentiethVideoHidesTheButtonAndARestartOnTheSameDayKeepsItHidden) {
  Start(HttpDateServer::Mode::Date, kToday);
  // One below the limit of 20. Day and date below both match kToday; otherwise opening the page
  // would reset the count to 0 and the video would make it 1.
  Pref("reward次数", "19");
  Pref("day", "\"24\"");
  Pref("rewardDate", "\"2026-12-24\"");
  OpenVip();
  EXPECT_EQ(h->text("RewardAdController.textCount"), "次数:19/20");
  ASSERT_TRUE(h->visible("RewardAdController.btReward"));
  WatchVideo();
  EXPECT_EQ(h->text("RewardAdController.textCount"), "次数:20/20");
  EXPECT_FALSE(h->visible("RewardAdController.btReward"));
  EXPECT_EQ(h->value("prefs.reward次数"), "20");
  // The 100 gems of a new record plus 50 for the video.
  EXPECT_EQ(State("listPlayer[0].gem"), "150");

  // The server is still running with the same date, so the second opening asks again, finds the
  // same day and leaves the stored 20 alone.
  h->restart();
  OpenVip();
  EXPECT_EQ(h->text("RewardAdController.textCount"), "次数:20/20");
  EXPECT_FALSE(h->visible("RewardAdController.btReward"));
  EXPECT_EQ(State("listPlayer[0].广告次数"), "1") << "the lifetime count survives the restart";
}

TEST_F(RewardPages, TheStoredCountResetsOnlyOnAnotherDate) {
  struct Case {
    const char* day;   // stored "day", or nullptr
    const char* date;  // stored whole date, or nullptr
    const char* count;
  };
  // The stored count is 7 in each case, so "7/20" means it was kept and "0/20" that it was reset.
  const Case cases[] = {
      {"24", "2026-12-24", "次数:7/20"},  // today
      {"24", "2026-11-24", "次数:0/20"},  // the same day number a month ago
      {"23", nullptr, "次数:0/20"},
      {"24", nullptr, "次数:7/20"},  // a store from before the whole date was kept
      {nullptr, nullptr, "次数:0/20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.day ? c.day : "-") + " " + (c.date ? c.date : "-"));
    Start(HttpDateServer::Mode::Date, kToday);
    Pref("reward次数", "7");
    // A nullptr leaves the pref unset, which is not the same as storing an empty string.
    if (c.day) Pref("day", std::string("\"") + c.day + "\"");
    if (c.date) Pref("rewardDate", std::string("\"") + c.date + "\"");
    OpenVip();
    EXPECT_EQ(h->text("RewardAdController.textCount"), c.count);
    // Both prefs end up at today's values whether or not the count was reset. In the fourth case
    // this adds the whole date to a store that had just the day number, so the next comparison can
    // use it.
    EXPECT_EQ(h->value("prefs.day"), "24");
    EXPECT_EQ(h->value("prefs.rewardDate"), "2026-12-24");
    // The expected label doubles as the reset flag: where the text shows 0 the saved number must
    // be 0 too, so the reset is stored and not merely displayed.
    EXPECT_EQ(h->value("prefs.reward次数"), std::string(c.count) == "次数:0/20" ? "0" : "7");
  }
}

TEST_F(RewardPages, WithoutADateNothingResetsAndTheLimitStillHolds) {
  // Two ways to get no date: a reply without the header, and no reply until the 500 ms time-out.
  // The service answers "" to both.
  for (auto mode : {HttpDateServer::Mode::NoDate, HttpDateServer::Mode::Silent}) {
    Start(mode, "");
    Pref("reward次数", "20");
    // Set against kToday this day number would count as a new day, so the count survives here
    // purely because no date came back.
    Pref("day", "\"01\"");
    OpenVip();
    EXPECT_EQ(h->value("prefs.day"), "01");
    EXPECT_EQ(h->value("prefs.reward次数"), "20");
    EXPECT_EQ(h->text("RewardAdController.textCount"), "次数:20/20");
    EXPECT_FALSE(h->visible("RewardAdController.btReward"));
  }
}

TEST_F(RewardPages, SkippingPaysExactlyLikeWatchingToTheEnd) {
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "skipped" : "played to the end");
    // A new game for each pass, so both start from 100 gems and no videos and must end with
    // identical numbers.
    Start(HttpDateServer::Mode::Date, kToday);
    OpenVip();
    ASSERT_TRUE(h->press("RewardAdController.btReward"));
    EXPECT_TRUE(h->visible("RewardAdController.rewardLoadPanel"));
    h->seconds(0.7);
    EXPECT_FALSE(h->visible("RewardAdController.rewardLoadPanel"));
    EXPECT_FALSE(h->visible("RewardedVideoOverlay.btSkip")) << "no skip in the first second";
    // The video is now about 1.1 s in, past the first second in which btSkip stays hidden.
    h->seconds(1.0);
    if (skip) {
      ASSERT_TRUE(h->press("RewardedVideoOverlay.btSkip"));
    } else {
      EXPECT_EQ(State("listPlayer[0].gem"), "100") << "nothing is paid before the end";
      // This takes the video to about 3.3 s, past its end, where btSkip has gone and btClose takes
      // its place.
      h->seconds(2.2);
      EXPECT_FALSE(h->visible("RewardedVideoOverlay.btSkip"));
      ASSERT_TRUE(h->press("RewardedVideoOverlay.btClose"));
    }
    h->frames(2);
    EXPECT_EQ(h->world().FindComponent<RewardedVideoOverlay>(), nullptr);
    EXPECT_EQ(State("listPlayer[0].gem"), "150");
    EXPECT_EQ(State("listPlayer[0].广告次数"), "1");
    EXPECT_EQ(State("listPlayer[0].vip"), "1") << "the first paid video reaches VIP 1";
    EXPECT_EQ(h->text("TopInfo.textVip"), "VIP 1");
    EXPECT_EQ(h->text("RewardAdController.textCount"), "次数:1/20");
    // Showing a video uses up the loaded one. If the flag stayed true, the next press would take
    // the video as ready without loading another.
    EXPECT_EQ(h->value("RewardAdManager.rewardVideoAdLoadSuccess"), "false");
  }
}

TEST_F(RewardPages, TwoQuickPressesShowOneVideoAndPayOnce) {
  Start(HttpDateServer::Mode::Date, kToday);
  OpenVip();
  auto* ctl = h->world().FindComponent<RewardAdController>();
  // The handler is called directly so that both presses fall between two frames, before the load
  // panel or the first wait has had a chance to react.
  ctl->OnButtonReward();
  ctl->OnButtonReward();
  h->seconds(0.8);
  int overlays = 0;
  // Counting needs a walk over the components, since FindComponent returns one of them and would
  // hide a second overlay. The comparison adds 1 or 0.
  h->world().ForEachComponent([&](Component& c) { overlays += c.ClassName() == "RewardedVideoOverlay"; });
  EXPECT_EQ(overlays, 1);
  h->seconds(1.0);
  ASSERT_TRUE(h->press("RewardedVideoOverlay.btSkip"));
  // Leaves time for a second video to turn up or a second payment to arrive before the totals are
  // read.
  h->seconds(1);
  EXPECT_EQ(State("listPlayer[0].gem"), "150");
  EXPECT_EQ(h->text("RewardAdController.textCount"), "次数:1/20");
}

TEST_F(RewardPages, AVideoThatDoesNotLoadInFifteenSecondsIsGivenUp) {
  // Loading takes 20 s, longer than the 15 s the controller waits, so the wait ends first and the
  // load completes later.
  Start(HttpDateServer::Mode::Date, kToday, {{"rewarded_video.load_seconds", "20"}});
  OpenVip();
  ASSERT_TRUE(h->press("RewardAdController.btReward"));
  h->frames(1);
  EXPECT_EQ(h->text("RewardAdController.rewardLoadPanel/TextCount"), "14");
  h->seconds(15.1);
  EXPECT_FALSE(h->visible("RewardAdController.rewardLoadPanel"));
  // The waiting routine must have ended. One left running would notice the late load and open the
  // video unasked.
  EXPECT_FALSE(h->world().FindComponent<RewardAdController>()->HasRoutines());
  // In all 21.1 s have passed since the press, so the 20 s load has completed by now.
  h->seconds(6);
  EXPECT_EQ(h->world().FindComponent<RewardedVideoOverlay>(), nullptr) << "a late load is not shown by itself";
  EXPECT_EQ(State("listPlayer[0].gem"), "100");
  // The video that loaded late shows at the next press, after the first wait.
  ASSERT_TRUE(h->press("RewardAdController.btReward"));
  // Just over the first 0.1 s wait. A new load would need another 20 s, so an overlay this early
  // has to be the video already loaded.
  h->seconds(0.15);
  EXPECT_NE(h->world().FindComponent<RewardedVideoOverlay>(), nullptr);
}

TEST_F(RewardPages, FailingVideosPayNothing) {
  for (const char* failure : {"load", "fill", "show", "render", "play"}) {
    SCOPED_TRACE(failure);
    // The name of the failing step goes into the config as a quoted string; each pass starts a new
    // game with a different one.
    Start(HttpDateServer::Mode::Date, kToday, {{"rewarded_video.failure", std::string("\"") + failure + "\""}});
    OpenVip();
    ASSERT_TRUE(h->press("RewardAdController.btReward"));
    // Longer than the 15 s limit, so a failure that is noticed at once and one that is waited out
    // have both finished before the checks.
    h->seconds(17);
    EXPECT_EQ(h->world().FindComponent<RewardedVideoOverlay>(), nullptr);
    EXPECT_FALSE(h->visible("RewardAdController.rewardLoadPanel"));
    EXPECT_EQ(State("listPlayer[0].gem"), "100");
    EXPECT_EQ(h->text("RewardAdController.textCount"), "次数:0/20");
  }
}

TEST_F(RewardPages, TheAdFreeCodePaysAtOnceAndStillCounts) {
  Start(HttpDateServer::Mode::Date, kToday);
  Pref("reward次数", "19");
  Pref("day", "\"24\"");
  Pref("rewardDate", "\"2026-12-24\"");
  // The code is redeemed before the VIP page opens for the first time, so the reward button is
  // tested with the setting already on.
  Tab(kFuLiTab);
  ASSERT_TRUE(h->type("VipFuLi.input礼包", "bkfr790268"));
  ASSERT_TRUE(h->press("VipFuLi.btSure"));
  EXPECT_EQ(Tip(), "免广告已开启");
  OpenVip();
  ASSERT_TRUE(h->press("RewardAdController.btReward"));
  // No game time is advanced after the press: the payment happens in the button's handler, without
  // load panel or overlay.
  EXPECT_EQ(h->world().FindComponent<RewardedVideoOverlay>(), nullptr);
  EXPECT_FALSE(h->visible("RewardAdController.rewardLoadPanel"));
  EXPECT_EQ(Tip(), "获得 50 宝石");
  EXPECT_EQ(Sound(), "click");
  EXPECT_EQ(State("listPlayer[0].gem"), "150");
  EXPECT_EQ(State("listPlayer[0].广告次数"), "1");
  EXPECT_EQ(State("listPlayer[0].vip"), "1");
  // A payment without a video still uses up the daily count, so 19 becomes 20 and the button goes
  // away as it does after a real one.
  EXPECT_EQ(h->text("RewardAdController.textCount"), "次数:20/20");
  EXPECT_FALSE(h->visible("RewardAdController.btReward"));
}

// --- VIP rows ---------------------------------------------------------------------------------

TEST_F(RewardPages, VipRisesOneLevelPerCheckAndNeverPastTwenty) {
  Start(HttpDateServer::Mode::Date, kToday);
  // A code is recorded as redeemed under its own name. Writing that pref directly turns the ads
  // off, so the presses below pay at once.
  Pref("bkfr790268", "\"bkfr790268\"");
  OpenVip();
  Set("state.listPlayer[0].广告次数", "4");  // the next video makes 5: the VIP 2 threshold
  Set("state.listPlayer[0].vip", "1");
  ASSERT_TRUE(h->press("RewardAdController.btReward"));
  EXPECT_EQ(State("listPlayer[0].vip"), "2");
  EXPECT_EQ(Sound(), "click");  // the level-up sound came first, then the button's click
  // Row n belongs to VIP level n+1: row 1 is VIP 2, just reached and green, while row 2 is VIP 3
  // and must not be.
  EXPECT_EQ(h->value("VipCtl.listGo[1].textVip.color"), "0,1,0,1");
  EXPECT_NE(h->value("VipCtl.listGo[2].textVip.color"), "0,1,0,1");
  EXPECT_EQ(h->text("VipCtl.listGo[1].textCount"), "次数:5/5");

  // Far more videos than the thresholds ask for, together with the top level, so nothing but the
  // cap can stop another rise.
  Set("state.listPlayer[0].广告次数", "999");
  Set("state.listPlayer[0].vip", "20");
  ASSERT_TRUE(h->press("RewardAdController.btReward"));
  EXPECT_EQ(State("listPlayer[0].vip"), "20");
}

TEST_F(RewardPages, RowsShowTheirRewardAndBonus) {
  Start(HttpDateServer::Mode::Date, kToday);
  OpenVip();
  EXPECT_EQ(h->value("VipCtl.listGo.length"), "20");
  EXPECT_EQ(h->text("VipCtl.listGo[0].textVip"), "Vip1");
  EXPECT_EQ(h->text("VipCtl.listGo[0].textCount"), "次数:0/1");
  // Equipment has a space after the colon and the skill in row 4 has none. The texts are compared
  // exactly, so the two formats must stay apart.
  EXPECT_EQ(h->text("VipCtl.listGo[0].textEquip"), "获得: S级腰带");
  EXPECT_EQ(h->text("VipCtl.listGo[0].textAttribute"), "");
  EXPECT_EQ(h->text("VipCtl.listGo[4].textEquip"), "获得:旋风斩");
  EXPECT_EQ(h->text("VipCtl.listGo[19].textAttribute"), "精铸时S级品质几率+1  S级宝箱开出S级装备几率+1");
}

TEST_F(RewardPages, ClaimsPayOnceAndOnlyReachedRows) {
  Start(HttpDateServer::Mode::Date, kToday);
  // Level 5 reaches rows 0 to 4. Row 5 needs VIP 6 and is the first one refused.
  Set("state.listPlayer[0].vip", "5");
  OpenVip();
  ASSERT_TRUE(h->press("VipCtl.listGo[5].bt领取"));
  EXPECT_EQ(Tip(), "尚未达到条件");
  EXPECT_EQ(Sound(), "error");

  ASSERT_TRUE(h->press("VipCtl.listGo[1].bt领取"));
  EXPECT_EQ(Tip(), "获得: S级盔甲 ,请去仓库查询");
  EXPECT_EQ(Sound(), "equip");
  // The refused claim above left nothing behind, so this item lands in the first bag entry.
  EXPECT_EQ(State("listInventory[0].type种类"), "盔甲");
  EXPECT_EQ(State("listInventory[0].品阶"), "4");
  EXPECT_EQ(State("listVip[1].is已领取"), "true");
  EXPECT_EQ(h->value("VipCtl.listGo[1].imageBg.color"), "0.055,0.353,0.067,1");

  ASSERT_TRUE(h->press("VipCtl.listGo[1].bt领取"));
  EXPECT_EQ(Tip(), "已领取过了");
  EXPECT_EQ(Sound(), "error");

  // A skill book goes into an entry of its own; rows are claimed in any order.
  ASSERT_TRUE(h->press("VipCtl.listGo[4].bt领取"));
  EXPECT_EQ(Tip(), "获得技能:旋风斩 ,请去仓库查询");
  EXPECT_EQ(State("listInventory[1].name"), "旋风斩");
  ASSERT_TRUE(h->press("VipCtl.listGo[0].bt领取"));
  EXPECT_EQ(State("listVip[0].is已领取"), "true");

  h->restart();
  EXPECT_EQ(State("listVip[1].is已领取"), "true") << "claims are saved";
  // Row 2 was within reach at level 5 but never pressed, so the restart must not turn reached rows
  // into claimed ones.
  EXPECT_EQ(State("listVip[2].is已领取"), "false");
}

TEST_F(RewardPages, RowsLookAheadWaitingOrClaimedAndFollowTheLevelWhileOpen) {
  Start(HttpDateServer::Mode::Date, kToday);
  // Level 2 with row 1 already claimed puts the three looks next to each other: row 0 waiting, row
  // 1 claimed, row 2 still ahead.
  Set("state.listPlayer[0].vip", "2");
  Set("state.listVip[1].is已领取", "true");
  OpenVip();
  struct Row {
    int index;
    const char* label;
    bool dot;
  };
  // Label and red dot are checked together, because the dot may appear only on a row that can be
  // claimed now. The non-fatal checks report each wrong row in one run.
  auto expectRows = [&](std::initializer_list<Row> rows, const char* when) {
    for (const Row& r : rows) {
      const std::string row = "VipCtl.listGo[" + std::to_string(r.index) + "]";
      EXPECT_EQ(h->text(row + ".text领取"), r.label) << when << " row " << r.index;
      EXPECT_EQ(h->visible(row + ".bt领取/RedDot"), r.dot) << when << " row " << r.index;
    }
  };
  expectRows({{0, "领取", true}, {1, "已领取", false}, {2, "未达到", false}}, "at first");
  // These two colours are read from the running game and not written down here; they have to
  // differ, and row 2 must take on the waiting one when its level is reached.
  const std::string waiting = h->value("VipCtl.listGo[0].imageBg.color");
  const std::string ahead = h->value("VipCtl.listGo[2].imageBg.color");
  EXPECT_NE(waiting, ahead);
  EXPECT_EQ(h->value("VipCtl.listGo[1].imageBg.color"), "0.055,0.353,0.067,1");

  ASSERT_TRUE(h->press("VipCtl.listGo[0].bt领取"));
  expectRows({{0, "已领取", false}}, "claimed");
  EXPECT_EQ(h->value("VipCtl.listGo[0].imageBg.color"), "0.055,0.353,0.067,1");

  Set("state.listPlayer[0].vip", "3");
  // The level was changed in the state behind the page's back, so a frame is needed for the open
  // rows to pick it up.
  h->frames(1);
  expectRows({{2, "领取", true}, {3, "未达到", false}}, "one level up");
  EXPECT_EQ(h->value("VipCtl.listGo[2].imageBg.color"), waiting);
}

TEST_F(RewardPages, AClaimWithAFullBagIsRefusedAndTheRowStaysUnclaimed) {
  Start(HttpDateServer::Mode::Date, kToday);
  Set("state.listPlayer[0].vip", "5");
  // The reference matters: each assignment replaces an entry of the live bag. Afterwards no entry
  // is empty, so the skill book of row 4 has nowhere to go.
  for (auto& entry : *DataManager::Instance->listInventory)
    entry = std::make_shared<DataGoods>("主动技能", false, 1, "横扫千军", 20, 500, "");
  OpenVip();
  ASSERT_TRUE(h->press("VipCtl.listGo[4].bt领取"));
  // Searches for the part that names the full bag, so the rest of the tip may change without
  // breaking the test.
  EXPECT_NE(Tip().find("背包满了"), std::string::npos) << Tip();
  EXPECT_EQ(Sound(), "error");
  // The flag may be set only after the item is stored. Set earlier, it would cost the player the
  // reward for good.
  EXPECT_EQ(State("listVip[4].is已领取"), "false");
  EXPECT_NE(h->value("VipCtl.listGo[4].imageBg.color"), "0.055,0.353,0.067,1");
}

// --- gift codes ---------------------------------------------------------------------------------

TEST_F(RewardPages, EachGiftCodePaysOncePerDevice) {
  Start(HttpDateServer::Mode::Date, kToday);
  Tab(kFuLiTab);
  struct Case {
    const char* code;
    const char* tip;
    int gem;
  };
  // The gem column is a running total from 100: 50 makes 150, 100 makes 250, 1000 makes 1250, and
  // the last code pays no gems.
  const Case cases[] = {
      {"5807396", "获得 50 宝石", 150},   {"9160847", "获得 100 宝石", 250},
      {"春风十里", "获得 1000 宝石", 1250}, {"bkfr790268", "免广告已开启", 1250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(h->type("VipFuLi.input礼包", c.code));
    ASSERT_TRUE(h->press("VipFuLi.btSure"));
    EXPECT_EQ(Tip(), c.tip);
    EXPECT_EQ(Sound(), "equip");
    EXPECT_EQ(State("listPlayer[0].gem"), std::to_string(c.gem));
    // The code serves as both key and value of its pref; this record is what turns the second
    // press down.
    EXPECT_EQ(h->value(std::string("prefs.") + c.code), c.code);
    // Pressed again without typing, since the field still holds the code.
    ASSERT_TRUE(h->press("VipFuLi.btSure"));
    EXPECT_EQ(Tip(), "已经领取过了");
    EXPECT_EQ(Sound(), "error");
    EXPECT_EQ(State("listPlayer[0].gem"), std::to_string(c.gem));
  }
  h->restart();
  Tab(kFuLiTab);
  ASSERT_TRUE(h->type("VipFuLi.input礼包", "5807396"));
  ASSERT_TRUE(h->press("VipFuLi.btSure"));
  EXPECT_EQ(Tip(), "已经领取过了") << "redeemed codes survive a restart";
}

TEST_F(RewardPages, APastedCodeWithSpacesAroundItIsTheCode) {
  Start(HttpDateServer::Mode::Date, kToday);
  Tab(kFuLiTab);
  // The blank after the code is a multi-byte UTF-8 one written as escapes, so trimming has to go
  // beyond ASCII spaces.
  ASSERT_TRUE(h->type("VipFuLi.input礼包", " 5807396\xE3\x80\x80"));
  ASSERT_TRUE(h->press("VipFuLi.btSure"));
  EXPECT_EQ(Tip(), "获得 50 宝石");
  EXPECT_EQ(State("listPlayer[0].gem"), "150");
  EXPECT_EQ(h->value("prefs.5807396"), "5807396") << "recorded under the code itself";
  // The same code typed bare, or with other spaces, is the one already redeemed.
  for (const char* code : {"5807396", "5807396 "}) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(h->type("VipFuLi.input礼包", code));
    ASSERT_TRUE(h->press("VipFuLi.btSure"));
    EXPECT_EQ(Tip(), "已经领取过了");
    EXPECT_EQ(State("listPlayer[0].gem"), "150");
  }
}

TEST_F(RewardPages, WrongEmptyAndOverlongCodesChangeNothing) {
  Start(HttpDateServer::Mode::Date, kToday);
  Tab(kFuLiTab);
  // Blanks are dropped at the ends but not inside, and the rest must match in full: one character
  // missing or one too many is a wrong code. Empty and blank input gets the same tip.
  for (const std::string& code : std::vector<std::string>{"", "   ", "580 7396", "580739", "青松岭岭", std::string(200, '5')}) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(h->type("VipFuLi.input礼包", code));
    ASSERT_TRUE(h->press("VipFuLi.btSure"));
    EXPECT_EQ(Tip(), "礼包码错误");
    EXPECT_EQ(Sound(), "error");
    EXPECT_EQ(State("listPlayer[0].gem"), "100");
  }
  // An emoji has no picture in the font: the field never shows it as a replacement mark.
  ASSERT_TRUE(h->type("VipFuLi.input礼包", "码\xF0\x9F\x98\x80\xF0\x9F\x8E\x81"));
  // The unsupported characters are dropped on entry and the one before them stays.
  EXPECT_EQ(h->text("VipFuLi.input礼包"), "码");
}

TEST_F(RewardPages, TheReviewerCodeOpensEveryRow) {
  Start(HttpDateServer::Mode::Date, kToday);
  // The VIP page is created first so that its rows already exist when the code is redeemed on the
  // other tab; their colour is checked before returning to it.
  OpenVip();
  Tab(kFuLiTab);
  ASSERT_TRUE(h->type("VipFuLi.input礼包", "青松岭"));
  ASSERT_TRUE(h->press("VipFuLi.btSure"));
  EXPECT_EQ(Tip(), "开启超级权限");
  EXPECT_EQ(State("listPlayer[0].vip"), "20");
  EXPECT_EQ(State("listPlayer[0].levelTeam"), "100");
  EXPECT_EQ(State("listPlayer[0].money"), "100009999");
  // The 100 gems at the start plus 99999.
  EXPECT_EQ(State("listPlayer[0].gem"), "100099");
  // The level is set directly and not earned, so the lifetime video count stays at 0.
  EXPECT_EQ(State("listPlayer[0].广告次数"), "0");
  EXPECT_EQ(h->text("TopInfo.textVip"), "VIP 20");
  EXPECT_EQ(h->text("TopInfo.textLevel"), "等级:100");
  EXPECT_EQ(h->value("VipCtl.listGo[19].textVip.color"), "0,1,0,1");
  Tab(kVipTab);
  ASSERT_TRUE(h->press("VipCtl.listGo[6].bt领取"));
  EXPECT_EQ(Tip(), "获得: S级护手 ,请去仓库查询");
}

// The gift panel pays into the player record, which the data owner keeps on every screen: a
// code redeemed away from the main screen still pays, so marking it redeemed loses nothing.
TEST_F(RewardPages, AGiftCodeRedeemedWithoutTheMainScreenPaysBeforeItIsMarked) {
  Start(HttpDateServer::Mode::Date, kToday);
  // Leaves the main screen while keeping the loaded player record, which the two checks below
  // confirm.
  ASSERT_TRUE(h->run("scene Start").ok);
  ASSERT_EQ(h->world().FindComponent<GameManager>(), nullptr) << "no main screen";
  ASSERT_EQ(State("listPlayer[0].gem"), "100");
  VipFuLi* fuli = nullptr;
  // The gift page belongs to the main screen, so the test builds a panel of its own. The codes,
  // the field and the buttons are all set before the first frame runs.
  h->world().Build("Gift", nullptr, [&](Node& n) {
    n.Add<Rect>().stretch = true;
    fuli = &n.Add<VipFuLi>();
    fuli->codes = {"5807396", "9160847", "青松岭", "春风十里", "bkfr790268"};
    fuli->input礼包 = &ui::MakeInput(n, "Input", "", {{0, 0}, {400, 80}});
    fuli->btSure = &ui::MakeButton(n, "BtSure", "兑换", {{0, 100}, {200, 80}});
    fuli->bt复制 = &ui::MakeButton(n, "Bt复制", "复制群号", {{0, 200}, {200, 80}});
  });
  h->frames(1);
  // The first pass pays 50 and records the code; the second finds the record and must leave the
  // total at 150.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    fuli->input礼包->SetText("5807396");
    fuli->OnButtonSure();
    EXPECT_EQ(State("listPlayer[0].gem"), "150") << "paid once, and only once";
    EXPECT_EQ(h->value("prefs.5807396"), "5807396");
  }
}

TEST_F(RewardPages, CopyPutsTheChatGroupOnTheClipboard) {
  // Quoted for the config, but the clipboard must receive the bare digits.
  Start(HttpDateServer::Mode::Date, kToday, {{"gift_codes.chat_group", "\"12345678\""}});
  Tab(kFuLiTab);
  ASSERT_TRUE(h->press("VipFuLi.bt复制"));
  EXPECT_EQ(h->world().Service<Clipboard>()->GetText(), "12345678");
  EXPECT_EQ(Tip(), "复制成功");
  EXPECT_EQ(Sound(), "click");
}

}  // namespace
