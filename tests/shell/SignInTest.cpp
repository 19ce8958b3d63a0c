// Sign-in and play-time compliance: the verdict rules, and the start screen against the
// real legions-server program on loopback.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "Accounts.h"
#include "Compliance.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/services/AccountClient.h"
#include "platform/services/AccountProtocol.h"
#include "shell/KivoLoginController.h"
#include "support/AccountServer.h"
#include "support/ConfigFile.h"
#include "support/Harness.h"
#include "support/HttpDateServer.h"

// Runs the compliance rules, the game's start screen, the account client and the account service
// against each other. The plain tests call the rules and the compression directly. The SignIn
// fixture starts a server process and a game harness over one temporary folder, and its tests
// advance the game frame by frame until an answer shows on screen. The kept sign-in is a token
// file in the game's data folder, so tests write, remove or carry over that file to choose how the
// next start begins. Lock and registration limits run on an in-process service whose clock the
// test moves, so no test waits for real minutes.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using accounttest::AccountServer;
using accounttest::WaitFor;


// --- the verdict rules -------------------------------------------------------------------------

std::time_t Utc(int y, int mo, int d, int h, int mi) {
  // timegm reads the fields as UTC whatever the machine's time zone is, so the expected values
  // hold everywhere. Months and days are passed as written, from 1, and only the month is shifted
  // to the 0-based tm_mon.
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  return timegm(&tm);
}

// The moments are given in UTC and judged in UTC+8: 12:30 UTC on 25 December 2026 is Friday 20:30
// local, inside the window, while 13:00 UTC is 21:00 and already outside, because the end of a
// window is exclusive.
TEST(Compliance, MinorsPlayOnlyInsideTheWindowsAdultsAlways) {
  lb::ComplianceRules rules = lb::DefaultComplianceRules();  // UTC+8, Fri/Sat/Sun 20:00-21:00
  rules.holidays = {"2026-12-24"};
  // The third birth date makes the eighteenth birthday fall on 25 December local time. 16:30 UTC
  // on the 24th is 00:30 on the 25th, so that player is an adult; an hour earlier it is 23:30 on
  // the 24th and the same player is still a minor.
  const lb::Civil adult{1990, 5, 5}, minor{2012, 1, 1}, eighteenToday{2008, 12, 25};
  struct Case {
    const char* what;
    lb::Civil birth;
    std::time_t now;
    int code;
    // The end of the window for a minor who may play, and 0 both for an adult, who has no end, and
    // for a refusal. Code 500 allows play and 1000 refuses it, so until means something only
    // beside the code.
    std::time_t until;
  };
  const Case cases[] = {
      {"adult, a Tuesday morning", adult, Utc(2026, 12, 22, 2, 0), 500, 0},
      {"minor, Friday 20:30 local", minor, Utc(2026, 12, 25, 12, 30), 500, Utc(2026, 12, 25, 13, 0)},
      {"minor, Friday 21:00 local: the window has closed", minor, Utc(2026, 12, 25, 13, 0), 1000, 0},
      {"minor, Friday 19:59 local", minor, Utc(2026, 12, 25, 11, 59), 1000, 0},
      {"minor, Tuesday 20:30 local", minor, Utc(2026, 12, 22, 12, 30), 1000, 0},
      {"minor, a configured holiday (Thursday) 20:10", minor, Utc(2026, 12, 24, 12, 10), 500, Utc(2026, 12, 24, 13, 0)},
      {"eighteen on this local day", eighteenToday, Utc(2026, 12, 24, 16, 30), 500, 0},
      {"eighteen tomorrow", eighteenToday, Utc(2026, 12, 24, 15, 30), 1000, 0},
  };
  for (const Case& c : cases) {
    const lb::Verdict v = lb::Judge(rules, c.birth, c.now);
    EXPECT_EQ(v.code, c.code) << c.what;
    EXPECT_EQ(v.until, c.until) << c.what;
  }
}

// A minor refused is told when play is next allowed, in the rules' time zone; a holiday counts.
TEST(Compliance, ARefusalSaysWhenPlayIsNextAllowed) {
  lb::ComplianceRules rules = lb::DefaultComplianceRules();
  rules.holidays = {"2026-12-24"};
  const lb::Civil minor{2012, 1, 1};
  const std::string refused = "未成年人仅可在规定时段游戏";
  struct Case {
    const char* what;
    std::time_t now;
    std::string message;
  };
  const Case cases[] = {
      {"Friday just before the window", Utc(2026, 12, 25, 11, 59), refused + "，下次可玩时间：12月25日（周五）20:00"},
      {"Friday just after it", Utc(2026, 12, 25, 13, 0), refused + "，下次可玩时间：12月26日（周六）20:00"},
      {"Tuesday: the holiday comes first", Utc(2026, 12, 22, 12, 30), refused + "，下次可玩时间：12月24日（周四）20:00"},
      {"Sunday night: the next Friday", Utc(2026, 12, 27, 14, 0), refused + "，下次可玩时间：1月1日（周五）20:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(lb::Judge(rules, minor, c.now).message, c.message) << c.what;
  // With neither windows nor holidays there is no next time to name, so the message must be the
  // bare refusal without the trailing clause.
  rules.windows.clear();
  rules.holidays.clear();
  EXPECT_EQ(lb::Judge(rules, minor, Utc(2026, 12, 22, 12, 30)).message, refused) << "no window at all";
}

// Weekdays count from Sunday as 0, so Friday is 5, and times become seconds since midnight: 20:00
// is 20 * 3600 = 72000. Seconds may be given, but wrong case, extra spaces, missing digits,
// trailing text and a window that ends before it starts are all refused.
TEST(Compliance, WindowsAndDatesAreReadStrictly) {
  auto w = lb::ParsePlayWindow("Fri 20:00-21:00");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->weekday, 5);
  EXPECT_EQ(w->startSecond, 72000);
  EXPECT_EQ(w->endSecond, 75600);
  EXPECT_TRUE(lb::ParsePlayWindow("Sun 08:00:30-08:00:45"));
  for (const char* bad : {"", "Fri", "fri 20:00-21:00", "Fri 21:00-20:00", "Fri 20:00-25:00", "Fri 20:00 - 21:00",
                          "Fri 20:0-21:00", "Fri 20:00-21:00x"})
    EXPECT_FALSE(lb::ParsePlayWindow(bad)) << bad;
  // 2024 is a leap year and 2025 is not, so 29 February exists only in the first. The refused
  // dates also cover a thirteenth month, a year that is too early, a one-digit month, missing
  // dashes and a trailing space.
  EXPECT_TRUE(lb::ParseCivilDate("2024-02-29"));
  for (const char* bad : {"2025-02-29", "2000-13-01", "1899-01-01", "2000-1-01", "20000101", "2000-01-01 "})
    EXPECT_FALSE(lb::ParseCivilDate(bad)) << bad;
}

// A window of the server's (UTC) clock that opened a minute ago and closes in `seconds`.
std::string WindowClosingIn(int seconds) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const int sec = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  auto clock = [](int s) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    return std::string(b);
  };
  // Both ends are clamped to the current day, since a window that ends before it starts does not
  // parse. At 12:00:00 with 3 seconds the window is 11:59:00-12:00:03; at 00:00:30 the start stops
  // at 00:00:00 instead of going below zero. The quotes are part of the returned value.
  return std::string("\"") + kDays[tm.tm_wday] + " " + clock(std::max(0, sec - 60)) + "-" +
         clock(std::min(86399, sec + seconds)) + "\"";
}

// Shared by the tests that need a server process, a game or just a temporary folder. Nothing
// starts by itself: a test calls StartServer before it asks for the port, then StartGame, and
// later Restart or Reconnect when the token and the save must carry over.
class SignIn : public ::testing::Test {
 protected:
  // With no windows given, a minor has no time at which play is allowed. The server's data sits in
  // a fixed place under temp, so another server started on the same folder finds the earlier
  // accounts.
  void StartServer(const std::string& windows = "") {
    server = std::make_unique<AccountServer>(temp.File("server"), windows);
  }
  void StartGame(int port) {
    // The old harness is torn down before the new one is built, so two games never run side by
    // side.
    h.reset();
    h = std::make_unique<GameHarness>(HarnessOptions{
        .configPath = ConfigWith(temp, {{"account.host", "\"127.0.0.1\""}, {"account.port", std::to_string(port)}})});
  }
  void Restart() { h->restart(); }
  // The same data folder, reaching the service at another port.
  void Reconnect(int port) {
    h->restartWithConfig(ConfigWith(temp, {{"account.host", "\"127.0.0.1\""}, {"account.port", std::to_string(port)}}));
  }
  // A frame runs before the condition is looked at, so each look sees the screen after the game
  // had a chance to handle an answer. The result is false when the wait gives up, so callers must
  // check it.
  bool FramesUntil(const std::function<bool()>& cond) {
    return WaitFor([&] {
      h->frames(1);
      return cond();
    });
  }
  bool SignInShown() { return h->visible("KivoLoginController.kivoLoginGo"); }
  bool StartShown() { return h->visible("KivoLoginController.gameStarGo"); }
  // A hidden message reads as empty, so tests can wait for a non-empty result to know that a
  // refusal is on screen.
  std::string Message() { return h->visible("KivoLoginController.textMessage") ? h->text("KivoLoginController.textMessage") : ""; }

  // Fills the dialog and presses one of its buttons.
  void Dialog(const std::string& name, const std::string& password, const std::string& birth, const char* button) {
    // After a refusal the dialog is still open, and the button that opens it is pressed only when
    // it is not, so a test can call this again for another attempt.
    if (!h->visible("KivoLoginDialog")) { ASSERT_TRUE(h->press("ButtonKivo登录.btLogin")); }
    ASSERT_TRUE(h->type("KivoLoginDialog.input账号", name));
    ASSERT_TRUE(h->type("KivoLoginDialog.input密码", password));
    EXPECT_EQ(h->text("KivoLoginDialog.input密码"), std::string(password.size(), '*')) << "a password never reads back";
    ASSERT_TRUE(h->type("KivoLoginDialog.input出生日期", birth));
    ASSERT_TRUE(h->press(std::string("KivoLoginDialog.") + button));
    // The dialog shows a text ending in 中... while a request is under way, so its absence means
    // the answer has come. The raw value is read instead of the visible text because a successful
    // answer closes the dialog.
    ASSERT_TRUE(FramesUntil([&] { return h->value("KivoLoginDialog.textMessage.text").find("中...") == std::string::npos; }));
  }
  std::string DialogMessage() { return h->text("KivoLoginDialog.textMessage"); }
  std::string TokenFile() { return h->dataDir() + "/account.token"; }
  // An account client of the test's own, on the server, outside any game.
  AccountSettings DirectClient() {
    AccountSettings s;
    s.host = "127.0.0.1";
    s.port = server->port();
    s.clientId = "legions";
    s.tokenFile = temp.File("token");
    return s;
  }

  // Members are destroyed in reverse order, so the game goes first, then the server, and the
  // folder they both use goes last. Keep temp declared before the other two.
  TempDir temp{"legions-signin"};
  std::unique_ptr<AccountServer> server;
  std::unique_ptr<GameHarness> h;
};

// The default harness gets no account settings from the test. The name entry may show its button
// or its input field, and either one proves that the player got past sign-in.
TEST_F(SignIn, WithoutAServerTheStartObjectShowsAtOnce) {
  h = std::make_unique<GameHarness>();
  EXPECT_TRUE(StartShown());
  EXPECT_FALSE(SignInShown());
  EXPECT_TRUE(h->visible("开始Panel.buttonBegin") || h->visible("开始Panel.input名字"));
}

TEST_F(SignIn, AnAdultRegistersPlaysAndIsSignedInSilentlyNextTime) {
  StartServer();
  StartGame(server->port());
  ASSERT_TRUE(FramesUntil([&] { return SignInShown(); }));
  EXPECT_FALSE(StartShown()) << "no earlier sign-in: only the sign-in button";

  Dialog("zhaoyun", "s3cret-pass", "1990-05-05", "bt注册");
  ASSERT_TRUE(FramesUntil([&] { return StartShown(); })) << DialogMessage();
  EXPECT_FALSE(SignInShown());
  EXPECT_FALSE(h->visible("KivoLoginDialog"));
  EXPECT_EQ(h->value("KivoLoginDialog.input密码.text"), "") << "the password is not kept in the field";

  // The token is the client's own: a file only the player can read, nowhere in the prefs.
  struct stat st {};
  // The mode is masked to the permission bits, because st_mode also carries the file type. 0600
  // means that only the owner can read or write the file.
  ASSERT_EQ(::stat(TokenFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string token;
  // Reading with >> stops at white space, so a newline at the end of the file does not count
  // towards the 64 characters.
  std::ifstream(TokenFile()) >> token;
  EXPECT_EQ(token.size(), 64u);
  // Goes through the log kept so far, after a full registration, to prove that neither the token
  // nor the password was written to it.
  for (const std::string& line : Log::History()) {
    EXPECT_EQ(line.find(token), std::string::npos) << line;
    EXPECT_EQ(line.find("s3cret-pass"), std::string::npos) << line;
  }

  Restart();
  // Checked before another frame runs, so the sign-in button may not even flash up at the start.
  EXPECT_FALSE(SignInShown());
  ASSERT_TRUE(FramesUntil([&] { return StartShown(); }));
  // The stored sign-in shows the start object at once; the button never comes back.
  for (int i = 0; i < 30; ++i) {
    h->frames(1);
    ASSERT_FALSE(SignInShown());
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(StartShown());
}

TEST_F(SignIn, WrongPasswordsSayWhyAndAreRateLimited) {
  StartServer();
  StartGame(server->port());
  ASSERT_TRUE(FramesUntil([&] { return SignInShown(); }));
  Dialog("guanyu", "right-password", "1985-03-03", "bt注册");
  ASSERT_TRUE(FramesUntil([&] { return StartShown(); }));
  // Without its token the game has no kept sign-in, so the restart leads back to the button while
  // the account itself stays registered on the server.
  std::filesystem::remove(TokenFile());
  Restart();
  ASSERT_TRUE(FramesUntil([&] { return SignInShown(); }));

  // Three wrong passwords are each answered as wrong. They set off the lock, so the fourth attempt
  // is refused for too many failures although its password is right, and no token may be written
  // for it.
  for (int i = 0; i < 3; ++i) {
    Dialog("guanyu", "wrong-password", "", "bt登录");
    EXPECT_EQ(DialogMessage(), "账号或密码错误");
    EXPECT_TRUE(SignInShown());
    EXPECT_FALSE(StartShown());
  }
  Dialog("guanyu", "right-password", "", "bt登录");
  EXPECT_NE(DialogMessage().find("密码错误次数过多"), std::string::npos) << DialogMessage();
  EXPECT_FALSE(StartShown());
  EXPECT_FALSE(std::filesystem::exists(TokenFile()));

  // Other accounts are not locked by it; bad registrations are refused with the rule.
  Dialog("x", "short", "2000-01-01", "bt注册");
  EXPECT_NE(DialogMessage().find("3 到 32"), std::string::npos) << DialogMessage();
  Dialog("guanyu", "another-one", "2000-01-01", "bt注册");
  EXPECT_EQ(DialogMessage(), "账号名已被注册");
  Dialog("zhangfei", "another-one", "2000-02-30", "bt注册");
  EXPECT_NE(DialogMessage().find("出生日期"), std::string::npos) << DialogMessage();
  ASSERT_TRUE(h->press("KivoLoginDialog.bt取消"));
  EXPECT_FALSE(h->visible("KivoLoginDialog"));
  EXPECT_TRUE(SignInShown());
}

// Enter signs in, or registers once a birth date is typed; a refusal stays only while the
// fields still hold what it answered.
TEST_F(SignIn, EnterSubmitsAndARefusalGoesOnceTheFieldsChange) {
  StartServer();
  StartGame(server->port());
  ASSERT_TRUE(FramesUntil([&] { return SignInShown(); }));
  ASSERT_TRUE(h->press("ButtonKivo登录.btLogin"));
  // One frame runs first so that the key press is taken in. Without it the wait could look at the
  // old message and end before the request had even begun.
  auto enter = [&] {
    h->world().input().PressKey(Input::kEnter);
    h->frames(1);
    return FramesUntil([&] { return DialogMessage().find("中...") == std::string::npos; });
  };
  ASSERT_TRUE(h->type("KivoLoginDialog.input账号", "machao"));
  // The password is still empty here, so the dialog answers with its own request to fill in both
  // fields.
  ASSERT_TRUE(enter());
  EXPECT_EQ(DialogMessage(), "请输入账号和密码");
  ASSERT_TRUE(h->type("KivoLoginDialog.input密码", "not-yet-registered"));
  h->frames(2);
  EXPECT_EQ(DialogMessage(), "") << "the refusal answered fields that have changed since";
  ASSERT_TRUE(enter());
  EXPECT_EQ(DialogMessage(), "账号或密码错误");
  // A refused sign-in empties the password field. The extra frames prove that the dialog does not
  // take its own clearing for typing and wipe the message it has just shown.
  h->frames(3);
  EXPECT_EQ(DialogMessage(), "账号或密码错误") << "emptying the password is part of the refusal, not a change";
  ASSERT_TRUE(h->type("KivoLoginDialog.input密码", "s3cret-pass"));
  // The name typed at the start is still in its field, so with the new password and this date
  // Enter now registers that account instead of signing in.
  ASSERT_TRUE(h->type("KivoLoginDialog.input出生日期", "1988-08-08"));
  ASSERT_TRUE(enter());
  ASSERT_TRUE(FramesUntil([&] { return StartShown(); })) << DialogMessage();
  EXPECT_FALSE(h->visible("KivoLoginDialog"));
}

TEST_F(SignIn, AMinorOutsideThePlayWindowsIsSentBackToSignIn) {
  StartServer();  // no windows at all
  StartGame(server->port());
  ASSERT_TRUE(FramesUntil([&] { return SignInShown(); }));
  // The registration itself succeeds and the age is judged afterwards, so the refusal appears on
  // the start screen and not in the dialog.
  Dialog("xiaoqiao", "minor-pass", "2016-06-01", "bt注册");
  ASSERT_TRUE(FramesUntil([&] { return !Message().empty(); }));
  EXPECT_TRUE(SignInShown());
  EXPECT_FALSE(StartShown());
  EXPECT_EQ(Message(), "未成年人仅可在规定时段游戏") << "no window at all: nothing to wait for";
}

TEST_F(SignIn, AWindowClosingDuringPlayEndsThePlay) {
  // Sign-in, the verdict and Begin must all fit into these three seconds. A longer window would be
  // easier to meet but would make the wait for its end longer too.
  StartServer(WindowClosingIn(3));
  StartGame(server->port());
  ASSERT_TRUE(FramesUntil([&] { return SignInShown(); }));
  Dialog("daqiao", "minor-pass", "2014-06-01", "bt注册");
  // The start object can show before play is allowed, so both are awaited; otherwise the press on
  // Begin below could be refused.
  ASSERT_TRUE(FramesUntil([&] { return StartShown() && KivoLoginController::PlayAllowedNow(); }));
  ASSERT_TRUE(h->type("开始Panel.input名字", "大乔"));
  ASSERT_TRUE(h->press("开始Panel.buttonBegin"));
  h->frames(2);
  ASSERT_EQ(h->world().SceneName(), "GameMain");
  ASSERT_TRUE(FramesUntil([&] { return h->world().SceneName() == "Start"; })) << "the window closed";
  ASSERT_TRUE(FramesUntil([&] { return SignInShown(); }));
  EXPECT_FALSE(StartShown());
  // The closed window's message, or the verdict of the check the start screen makes again.
  EXPECT_NE(Message().find("时段"), std::string::npos) << Message();
}

TEST_F(SignIn, AnUnreachableOrGarbledServiceBringsTheButtonBackWithARetry) {
  // A stored sign-in against a service that is down: the start object first, then the button.
  HttpDateServer notOurs(HttpDateServer::Mode::NoDate);
  for (int port : {notOurs.port(), 1}) {
    SCOPED_TRACE(port);
    StartGame(port);
    {
      // A token of the usual 64 characters, written by hand since no service is there to issue
      // one. The temporary stream is closed at the end of the statement, so the file is complete
      // before the restart reads it.
      std::ofstream(TokenFile()) << std::string(64, 'a') << "\n";
    }
    Restart();
    ASSERT_TRUE(FramesUntil([&] { return SignInShown(); }));
    EXPECT_FALSE(StartShown());
    EXPECT_EQ(Message(), "账号服务无法连接,请检查网络后重试");
    // Retrying while it is still down says so again and changes nothing.
    Dialog("zhaoyun", "s3cret-pass", "", "bt登录");
    EXPECT_EQ(DialogMessage(), "账号服务无法连接,请检查网络后重试");
    EXPECT_FALSE(StartShown());
  }

  // The same game retries once the service is up.
  StartServer();
  StartGame(server->port());
  ASSERT_TRUE(FramesUntil([&] { return SignInShown(); }));
  Dialog("zhaoyun", "s3cret-pass", "1990-05-05", "bt注册");
  ASSERT_TRUE(FramesUntil([&] { return StartShown(); }));
}

TEST_F(SignIn, AServiceThatHangsCountsAsDownEvenAfterThePlayerWentIn) {
  // This server takes the connection but gives no answer, so only the client's own time limit can
  // end the wait. The limit is set to 500 ms below to keep the test short.
  HttpDateServer hangs(HttpDateServer::Mode::Silent);
  h = std::make_unique<GameHarness>(HarnessOptions{
      .configPath = ConfigWith(temp, {{"account.host", "\"127.0.0.1\""},
                                      {"account.port", std::to_string(hangs.port())},
                                      {"account.timeout_ms", "500"}})});
  std::ofstream(TokenFile()) << std::string(64, 'b') << "\n";
  Restart();
  // The kept sign-in shows the name entry at once, but nobody goes in before a verdict.
  ASSERT_TRUE(FramesUntil([&] { return StartShown(); }));
  ASSERT_TRUE(h->type("开始Panel.input名字", "周瑜"));
  // press returns false for a button that cannot be pressed. Here the name is already typed, so
  // the missing verdict is what holds Begin back.
  EXPECT_FALSE(h->press("开始Panel.buttonBegin"));
  ASSERT_TRUE(FramesUntil([&] { return SignInShown(); })) << "no answer: back to sign in";
  EXPECT_EQ(h->world().SceneName(), "Start");
  EXPECT_FALSE(StartShown());
  EXPECT_EQ(Message(), "账号服务无法连接,请检查网络后重试");
}

// A loopback TCP proxy that passes requests on at once and holds every answer back for a
// while, as a slow network would. Serves until destroyed.
class DelayingProxy {
 public:
  DelayingProxy(int target, std::chrono::milliseconds delay) : target_(target), delay_(delay) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 8);
    // The port was left at 0 for the bind, so the system chose a free one. getsockname writes it
    // back into a, in network byte order.
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~DelayingProxy() {
    // The order matters: once stop_ is set the loop ends within a poll or so, and only after the
    // join may the sockets be closed, because until then the thread still uses them and links_.
    stop_ = true;
    thread_.join();
    for (auto& l : links_) ::close(l.client), ::close(l.server);
    ::close(listen_);
  }
  int port() const { return port_; }

 private:
  // A piece of an answer as it was read, up to 4096 bytes, with the earliest time it may be passed
  // on.
  struct Held {
    std::chrono::steady_clock::time_point due;
    std::string bytes;
  };
  struct Link {
    int client, server;
    // First in, first out. The delay is the same for all pieces, so the front one is due first and
    // the bytes keep their order.
    std::deque<Held> answers;
  };
  void Run() {
    while (!stop_) {
      // The list is rebuilt each time round: the listener is at index 0, and link i has its client
      // at 1 + 2i and its server at 2 + 2i. The 5 ms limit on the poll lets due answers go out
      // even when no socket has anything to say.
      std::vector<pollfd> fds{{listen_, POLLIN, 0}};
      for (auto& l : links_) fds.push_back({l.client, POLLIN, 0}), fds.push_back({l.server, POLLIN, 0});
      ::poll(fds.data(), fds.size(), 5);
      if (fds[0].revents & POLLIN) Accept();
      const auto now = std::chrono::steady_clock::now();
      // Accept may just have added a link that was not polled this time. With one polled link
      // there are 3 entries, so for i = 1 the test 4 < 3 fails and the new link waits for the next
      // round.
      for (std::size_t i = 0; i < links_.size() && 1 + 2 * i + 1 < fds.size(); ++i) {
        Link& l = links_[i];
        char buf[4096];
        if (fds[1 + 2 * i].revents & POLLIN)
          if (ssize_t n = ::read(l.client, buf, sizeof buf); n > 0) (void)!::write(l.server, buf, static_cast<std::size_t>(n));
        if (fds[2 + 2 * i].revents & POLLIN)
          if (ssize_t n = ::read(l.server, buf, sizeof buf); n > 0)
            l.answers.push_back({now + delay_, std::string(buf, static_cast<std::size_t>(n))});
        while (!l.answers.empty() && l.answers.front().due <= now) {
          (void)!::write(l.client, l.answers.front().bytes.data(), l.answers.front().bytes.size());
          l.answers.pop_front();
        }
      }
    }
  }
  // Each client gets its own connection to the target. If that connection fails, the client's
  // socket is closed as well, so the game sees a dropped connection instead of one that never
  // answers.
  void Accept() {
    const int c = ::accept(listen_, nullptr, nullptr);
    if (c < 0) return;
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(target_));
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(c);
      ::close(s);
      return;
    }
    links_.push_back({c, s, {}});
  }

  int target_;
  std::chrono::milliseconds delay_;
  int listen_ = -1;
  int port_ = 0;
  // Written by the destructor's thread and read by the loop's, hence atomic. links_ needs no lock,
  // because only the loop touches it until the join.
  std::atomic<bool> stop_{false};
  std::vector<Link> links_;
  std::thread thread_;
};

// A minor with a kept sign-in, answers 300 ms late: the name entry shows at once, but Begin
// waits for the verdict, however quickly it is pressed; the verdict (no play window) sends
// the minor back to sign in, and the main screen is never reached. An adult goes in as soon
// as the verdict allows.
TEST_F(SignIn, NobodyEntersBeforeTheVerdictHoweverQuicklyBeginIsPressed) {
  StartServer();  // no play windows: minors never play
  StartGame(server->port());
  ASSERT_TRUE(FramesUntil([&] { return SignInShown(); }));
  Dialog("xiaoqiao", "minor-pass", "2016-06-01", "bt注册");
  ASSERT_TRUE(FramesUntil([&] { return !Message().empty(); }));
  ASSERT_TRUE(std::filesystem::exists(TokenFile())) << "the sign-in is kept";

  // The account was registered straight against the server; only now does the same data folder
  // reach it through the delay, so it is the check of the kept sign-in that runs late.
  DelayingProxy slow(server->port(), 300ms);
  Reconnect(slow.port());
  ASSERT_TRUE(FramesUntil([&] { return StartShown(); }));
  ASSERT_TRUE(h->type("开始Panel.input名字", "小乔"));
  EXPECT_TRUE(h->visible("开始Panel.buttonBegin"));
  EXPECT_FALSE(h->press("开始Panel.buttonBegin"));
  ASSERT_TRUE(FramesUntil([&] {
    EXPECT_NE(h->world().SceneName(), "GameMain");
    // The result is ignored on purpose. A press that got through would change the scene, which the
    // check above notices on the next frame.
    h->press("开始Panel.buttonBegin");  // pressed again and again meanwhile
    return SignInShown();
  }));
  // A few more frames, so that a press still being handled when the button came back would have
  // shown its effect.
  h->frames(3);
  EXPECT_EQ(h->world().SceneName(), "Start");
  EXPECT_NE(Message().find("时段"), std::string::npos) << Message();

  // An adult through the same slow service enters once the verdict has come.
  StartGame(server->port());
  ASSERT_TRUE(FramesUntil([&] { return SignInShown(); }));
  Dialog("zhouyu", "adult-pass", "1990-01-01", "bt注册");
  ASSERT_TRUE(FramesUntil([&] { return StartShown(); }));
  Reconnect(slow.port());
  ASSERT_TRUE(FramesUntil([&] { return StartShown(); }));
  ASSERT_TRUE(h->type("开始Panel.input名字", "周瑜"));
  // The press is repeated until it is accepted, which happens only once the late verdict has
  // arrived.
  ASSERT_TRUE(FramesUntil([&] { return h->press("开始Panel.buttonBegin"); }));
  h->frames(2);
  EXPECT_EQ(h->world().SceneName(), "GameMain");
}

// A data folder played by an account belongs to it: another account's verdict does not open
// it, and a config of the player's own that turns sign-in off plays a separate offline
// profile, never that save.
TEST_F(SignIn, ASaveBelongsToItsAccountEvenWithSignInTurnedOff) {
  StartServer();
  StartGame(server->port());
  ASSERT_TRUE(FramesUntil([&] { return SignInShown(); }));
  Dialog("sunquan", "adult-pass", "1990-01-01", "bt注册");
  // Begin also waits for the look at the cloud copy.
  ASSERT_TRUE(FramesUntil([&] { return StartShown() && KivoLoginController::PlayAllowedNow(); }));
  ASSERT_TRUE(h->type("开始Panel.input名字", "孙权"));
  ASSERT_TRUE(h->press("开始Panel.buttonBegin"));
  h->frames(2);
  ASSERT_EQ(h->world().SceneName(), "GameMain");
  // Kept for the offline check at the end, where the game must report a folder below this one as
  // its data folder.
  const std::string dataDir = h->dataDir();

  // Another account signs in on the same folder: no entry to the first one's save.
  std::filesystem::remove(TokenFile());
  Reconnect(server->port());
  ASSERT_TRUE(FramesUntil([&] { return SignInShown(); }));
  Dialog("lusu", "adult-pass", "1991-01-01", "bt注册");
  ASSERT_TRUE(FramesUntil([&] { return !Message().empty(); }));
  EXPECT_EQ(Message(), KivoLoginController::kOtherAccount);
  EXPECT_FALSE(StartShown());

  // Sign-in off: the game says so and plays a new profile of its own.
  h->restartWithConfig(ConfigWith(temp, {{"account.host", "\"\""}}));
  EXPECT_TRUE(StartShown());
  EXPECT_EQ(Message(), KivoLoginController::kOfflineProfile);
  EXPECT_EQ(h->app().dataDir(), dataDir + "/offline");
  // The first account had entered the name that this preference would hold, so an empty preference
  // and an editable name field show that a fresh profile is in use.
  EXPECT_EQ(h->value("prefs.Name"), "null") << "not the account's save";
  EXPECT_TRUE(h->value("开始Panel.input名字.interactable") == "true");
}

TEST_F(SignIn, TheControllerFollowsTheVerdictCodes) {
  StartServer();
  StartGame(server->port());
  ASSERT_TRUE(FramesUntil([&] { return SignInShown(); }));
  // The verdicts are handed to the controller directly, without the service, so codes can be tried
  // that the server would not send for this player. The effects are checked without running a
  // frame in between.
  auto* ctl = h->world().FindComponent<KivoLoginController>();
  ctl->On防沉迷Verdict(500, "");
  EXPECT_TRUE(StartShown());
  ctl->On防沉迷Verdict(1234, "");
  EXPECT_TRUE(StartShown()) << "an unknown code leaves the screen as it is";
  EXPECT_FALSE(SignInShown());
  ctl->On防沉迷Verdict(9002, "");
  EXPECT_TRUE(SignInShown());
  EXPECT_EQ(Message(), "账号无法验证,请重新登录");
  ctl->On防沉迷Error("x");
  EXPECT_TRUE(SignInShown());
}

TEST_F(SignIn, TheServiceVerifiesTheAccountItJudges) {
  StartServer();
  AccountSettings s = DirectClient();
  AccountClient client(s);
  std::vector<int> verdicts;
  // Verdicts are collected in the order they come, since the comparison below expects exactly that
  // order. The waits call Service again and again so that the answers are handled.
  client.InitCompliance([&](int code, const std::string&) { verdicts.push_back(code); }, [](const std::string&) {});
  std::optional<AccountResult> got;
  client.Register("liubei", "password1", "1980-01-01", [&](const AccountResult& r) { got = r; });
  ASSERT_TRUE(WaitFor([&] {
    client.Service();
    return got.has_value();
  }));
  ASSERT_TRUE(got->ok()) << got->message;
  EXPECT_NE(got->profileJson.find("\"unionid\""), std::string::npos);

  // Both checks are made on the same signed-in client. An identifier that is not the account's own
  // gets 9002, and the one from the account's profile gets the adult's 500, so the service does
  // not simply judge whatever name it is sent.
  client.StartCompliance("not-this-account");
  client.StartCompliance(nlohmann::json::parse(got->profileJson)["unionid"].get<std::string>());
  ASSERT_TRUE(WaitFor([&] {
    client.Service();
    return verdicts.size() == 2;
  }));
  EXPECT_EQ(verdicts, (std::vector<int>{9002, 500}));

  // Another client identifier is not served.
  s.clientId = "someone-else";
  AccountClient stranger(s);
  got.reset();
  stranger.SignIn("liubei", "password1", [&](const AccountResult& r) { got = r; });
  ASSERT_TRUE(WaitFor([&] {
    stranger.Service();
    return got.has_value();
  }));
  EXPECT_EQ(got->code, account::kUnknownClient);
}

// The game's copy in the cloud: kept compressed, refused when not newer, and every copy the
// service acknowledged is still there after the service was killed and started again.
TEST_F(SignIn, ACloudCopyAcknowledgedSurvivesTheServiceBeingKilled) {
  StartServer();
  AccountSettings s = DirectClient();
  AccountClient client(s);
  // Turns a request with a callback into a plain call: start receives the callback to pass on, and
  // Service is pumped until the answer is in. If none comes, the test is marked as failed and a
  // default result is returned, so callers do not read an empty optional.
  auto call = [&](auto&& start) {
    std::optional<AccountResult> got;
    start([&](const AccountResult& r) { got = r; });
    EXPECT_TRUE(WaitFor([&] {
      client.Service();
      return got.has_value();
    }));
    return got.value_or(AccountResult{});
  };
  const AccountResult made = call([&](auto cb) { client.Register("sunquan", "password1", "1980-01-01", cb); });
  ASSERT_TRUE(made.ok()) << made.message;
  const std::string save = nlohmann::json{{"队伍", std::string(50000, 'a')}}.dump();
  EXPECT_EQ(call([&](auto cb) { client.GetCloudSave(false, cb); }).code, account::kNoCloudSave);
  ASSERT_TRUE(call([&](auto cb) { client.PutCloudSave({1, "2026-12-25 20:00:00", 3, save}, cb); }).ok());
  ASSERT_TRUE(call([&](auto cb) { client.PutCloudSave({2, "2026-12-25 20:01:00", 4, save + " "}, cb); }).ok());
  // Version 2 is already stored, so the same number again is refused even with a later date and
  // other contents. The refusal carries the stored copy, which tells the client what it is up
  // against.
  const AccountResult stale = call([&](auto cb) { client.PutCloudSave({2, "2026-12-25 20:02:00", 5, "{}"}, cb); });
  EXPECT_EQ(stale.code, account::kSaveNotNewer);
  ASSERT_TRUE(stale.copy);
  EXPECT_EQ(stale.copy->version, 2);

  const int port = server->port();
  server->Kill();
  // The new process gets the same folder and the same port, so it finds the acknowledged copies
  // and the existing client can reach it without new settings.
  server = std::make_unique<AccountServer>(temp.File("server"), "", port);
  // The killed service's connection fails the first request on it; the next connects again.
  AccountResult newest = call([&](auto cb) { client.GetCloudSave(false, cb); });
  if (newest.error == AccountError::Unreachable) newest = call([&](auto cb) { client.GetCloudSave(false, cb); });
  ASSERT_TRUE(newest.ok()) << newest.message;
  ASSERT_TRUE(newest.copy);
  EXPECT_EQ(newest.copy->version, 2);
  EXPECT_EQ(newest.copy->save, save + " ");
  EXPECT_EQ(newest.copy->date, "2026-12-25 20:01:00");
  EXPECT_EQ(newest.copy->teamLevel, 4);
  // The true asks for the copy before the newest. It is version 1, which also shows that the
  // refused upload did not push anything out.
  const AccountResult backup = call([&](auto cb) { client.GetCloudSave(true, cb); });
  ASSERT_TRUE(backup.copy);
  EXPECT_EQ(backup.copy->version, 1);
  EXPECT_EQ(backup.copy->save, save);
}

// Compressed copies open again; bytes that are not one, or inflate beyond the limit, do not.
TEST(CloudCopies, OpenOnlyWhenWholeAndWithinTheLimit) {
  const std::string text(100000, 'x');
  const std::string packed = AccountClient::Compress(text);
  EXPECT_LT(packed.size(), text.size() / 50);
  EXPECT_EQ(AccountClient::Decompress(packed, 1 << 20), text);
  EXPECT_FALSE(AccountClient::Decompress(packed.substr(0, packed.size() / 2), 1 << 20)) << "cut short";
  EXPECT_FALSE(AccountClient::Decompress("not zlib at all", 1 << 20));
  EXPECT_FALSE(AccountClient::Decompress(packed, 1000)) << "inflates beyond the limit";
}

// The account service in this process, on a clock of the test's.
struct LocalAccounts {
  explicit LocalAccounts(const std::string& path) : accounts(io, Settings()) {
    accounts.now = [this] { return clock; };
    EXPECT_TRUE(accounts.Open(path, nullptr));
  }
  // Hashing is set to very little work, as these tests check many passwords. The limits are small
  // and differ from one another, so a test can tell which of them refused a call.
  static lb::AccountSettings Settings() {
    lb::AccountSettings s;
    s.hashOps = 1;
    s.hashMemoryKib = 8;
    s.failuresBeforeLock = 3;
    s.lockSeconds = 30;
    s.failuresPerAddressMinute = 5;
    s.registrationsPerHour = 3;
    s.accountsPerAddress = 5;
    return s;
  }
  net::Frame Call(std::int16_t op, const std::string& name, const std::string& password,
                  const std::string& address = "10.0.0.1") {
    net::ParameterMap p;
    p.emplace(account::kParamClientId, std::string("legions"));
    p.emplace(account::kParamName, name);
    // The password is sealed to this service's own public key, because one sent in the clear is
    // refused. The birth date goes along with each call, sign-ins included.
    p.emplace(account::kParamPassword, AccountClient::Seal(password, accounts.PublicKey()));
    p.emplace(account::kParamBirthDate, std::string("1980-01-01"));
    lb::AccountCaller caller;
    caller.address = address;
    return accounts.Handle(caller, net::MakeRequest(op, p));
  }
  // Gives 0 when the answer names no waiting time, which the tests use to tell a refusal that ends
  // by itself from one that does not.
  static int RetryAfter(const net::Frame& f) {
    auto it = f.parameters.find(account::kParamRetryAfter);
    return it == f.parameters.end() ? 0 : std::get<std::int32_t>(it->second);
  }
  // io must stay declared before accounts, which is built from it and is destroyed first.
  asio::io_context io;
  lb::Accounts::Clock::time_point clock = lb::Accounts::Clock::now();
  lb::Accounts accounts;
};

TEST_F(SignIn, LocksLastLongerEachTimeAndAddressesAreLimitedToo) {
  LocalAccounts a(temp.File("local.db"));
  ASSERT_EQ(a.Call(account::kOpRegister, "huangzhong", "old-general").returnCode, 0);
  // Each round uses an address of its own, so three failures stay below the five allowed per
  // address and only the account's lock is at work. The locks last 30 and then 60 seconds, and the
  // clock moves one second past each of them.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(a.Call(account::kOpSignIn, "huangzhong", "wrong-one", "10.0.0." + std::to_string(round)).returnCode,
                account::kWrongPassword);
    // Asked from an address without any failures, which proves that the lock follows the account
    // and not the caller.
    const net::Frame locked = a.Call(account::kOpSignIn, "huangzhong", "old-general", "10.0.0.9");
    EXPECT_EQ(locked.returnCode, account::kTooManyAttempts) << "locked even with the right password";
    EXPECT_EQ(LocalAccounts::RetryAfter(locked), 30 * round) << "each lock lasts twice as long";
    a.clock += std::chrono::seconds(30 * round + 1);
  }
  EXPECT_EQ(a.Call(account::kOpSignIn, "huangzhong", "old-general").returnCode, 0) << "the lock runs out";

  // One address trying many names is refused for every name after five wrong passwords a minute.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(a.Call(account::kOpSignIn, "name" + std::to_string(i), "whatever1", "10.9.9.9").returnCode,
              account::kWrongPassword);
  // The five names were never registered, yet got the same answer as a wrong password. The right
  // password is now refused from that address while another address still gets in, so this limit
  // belongs to the address alone.
  EXPECT_EQ(a.Call(account::kOpSignIn, "huangzhong", "old-general", "10.9.9.9").returnCode, account::kTooManyAttempts);
  EXPECT_EQ(a.Call(account::kOpSignIn, "huangzhong", "old-general", "10.8.8.8").returnCode, 0);
  a.clock += std::chrono::seconds(61);
  EXPECT_EQ(a.Call(account::kOpSignIn, "huangzhong", "old-general", "10.9.9.9").returnCode, 0);
}

// One address once registered 91 accounts in ten seconds.
TEST_F(SignIn, AnAddressRegistersSoManyAccountsAnHourAndSoManyInAll) {
  LocalAccounts a(temp.File("local.db"));
  auto registerAs = [&](const std::string& name, const std::string& address = "10.1.1.1") {
    return a.Call(account::kOpRegister, name, "password1", address);
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(registerAs("guanyu" + std::to_string(i)).returnCode, account::kOk);
  // Twenty minutes on, all three registrations still lie within the last hour, so the fourth is
  // refused. The 41 minutes added below make 61 in all, and by then they no longer count.
  a.clock += std::chrono::minutes(20);
  const net::Frame fourth = registerAs("guanyu3");
  EXPECT_EQ(fourth.returnCode, account::kTooManyAccounts);
  EXPECT_GT(LocalAccounts::RetryAfter(fourth), 0) << "it says when to try again";
  EXPECT_EQ(registerAs("zhangfei", "10.1.1.2").returnCode, account::kOk) << "other addresses register";

  a.clock += std::chrono::minutes(41);
  EXPECT_EQ(registerAs("guanyu3").returnCode, account::kOk);
  EXPECT_EQ(registerAs("guanyu4").returnCode, account::kOk);
  // After five hours the hourly limit is clear again, so the refusal that follows can come only
  // from the total of five accounts, three at the start and two later.
  a.clock += std::chrono::hours(5);
  const net::Frame sixth = registerAs("guanyu5");
  EXPECT_EQ(sixth.returnCode, account::kTooManyAccounts) << "five accounts in all from one address";
  EXPECT_EQ(LocalAccounts::RetryAfter(sixth), 0) << "no waiting helps";
  EXPECT_EQ(a.Call(account::kOpSignIn, "guanyu4", "password1").returnCode, account::kOk) << "its accounts still sign in";
}

TEST_F(SignIn, PasswordsTravelOnlySealedToTheServersKey) {
  StartServer();
  // The key the operator puts into the game's config.
  FILE* pipe = ::popen((std::string(LEGIONS_BINARY_DIR "/legions-server --print-key --data-dir ") + temp.File("server")).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buf[128] = {};
  ASSERT_NE(std::fgets(buf, sizeof buf, pipe), nullptr);
  ::pclose(pipe);
  // The key is 64 characters long. Taking just those drops the line end that fgets leaves in the
  // buffer.
  const std::string key = std::string(buf).substr(0, 64);

  auto registerWith = [&](const std::string& serverKey, const std::string& name) {
    AccountSettings s;
    s.host = "127.0.0.1";
    s.port = server->port();
    s.clientId = "legions";
    s.serverKey = serverKey;
    AccountClient client(s);
    std::optional<AccountResult> got;
    client.Register(name, "password1", "1980-01-01", [&](const AccountResult& r) { got = r; });
    EXPECT_TRUE(WaitFor([&] {
      client.Service();
      return got.has_value();
    }));
    return got.value_or(AccountResult{});
  };
  EXPECT_TRUE(registerWith(key, "sunquan").ok());
  // This key has the right length but is not the server's. The client seals without complaint, and
  // the failure shows only when the server cannot open the password.
  const AccountResult wrong = registerWith(std::string(64, '1'), "sunce");
  EXPECT_EQ(wrong.code, account::kBadRequest) << "a password sealed to another key cannot be read";

  // A password in the clear is refused, whatever it is.
  asio::io_context io;
  lb::AccountSettings settings;
  settings.hashOps = 1;
  settings.hashMemoryKib = 8;
  lb::Accounts accounts(io, settings);
  ASSERT_TRUE(accounts.Open(temp.File("accounts.db"), nullptr));
  net::ParameterMap p;
  p.emplace(account::kParamClientId, std::string("legions"));
  p.emplace(account::kParamName, std::string("caocao"));
  // Everything else in the request is as in a normal registration; only the sealing is left out,
  // so the refusal must be about the clear password.
  p.emplace(account::kParamPassword, std::string("password1"));
  p.emplace(account::kParamBirthDate, std::string("1980-01-01"));
  const net::Frame answer = accounts.Handle(lb::AccountCaller{}, net::MakeRequest(account::kOpRegister, p));
  EXPECT_EQ(answer.returnCode, account::kBadRequest);
  struct stat st {};
  // Opening the database also created the key file, named after the database with .key added. Like
  // the client's token it must be readable by its owner only.
  ASSERT_EQ(::stat(temp.File("accounts.db.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the server's secret key is its own";
}

}  // namespace
