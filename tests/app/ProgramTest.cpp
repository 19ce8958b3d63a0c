// The legions program itself, run as a child process: options, exit codes, scripts, the
// quit save after a script and after SIGTERM.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/SaveStore.h"
#include "support/TempDir.h"

// POSIX leaves the declaration of environ to the program that uses it.
extern char** environ;

namespace {

const std::string kProgram = std::string(LEGIONS_BINARY_DIR) + "/legions";
const std::string kTestConfig = std::string(LEGIONS_TEST_DIR) + "/support/test-config.toml";

// code stays -1 when the program could not be started or was killed for running past its limit.
struct Outcome {
  int code = -1;
  std::string out, err;
};

// Starts the program without waiting for it and returns its pid, or -1 with a recorded failure
// when it cannot be started. Its two output streams go to files in `dir` that are truncated at
// each start: a later run in the same folder replaces the earlier output, and two children alive
// at once need separate folders.
pid_t Spawn(const std::vector<std::string>& args, const TempDir& dir, const std::vector<std::string>& env = {}) {
  std::vector<std::string> all{kProgram};
  all.insert(all.end(), args.begin(), args.end());
  // posix_spawn wants an array of char* ended by a null pointer. The pointers reach into the
  // strings of `all`, so `all` must be complete before this loop and stay unchanged until the
  // call.
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // A variable given here replaces the inherited one: with two entries of one name the
  // child would read the first, the inherited one.
  auto nameOf = [](const std::string& e) { return e.substr(0, e.find('=')); };
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& x) { return nameOf(x) == nameOf(entry); });
    if (!replaced) envStore.push_back(std::move(entry));
  }
  envStore.insert(envStore.end(), env.begin(), env.end());
  // The same rule as for argv: envStore is filled first, since a later push_back could move its
  // strings and leave these pointers dangling.
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  std::string out = dir.File("stdout.txt"), err = dir.File("stderr.txt");
  // Descriptors 1 and 2 are opened on files rather than pipes, so a child that prints a lot cannot
  // block on a full pipe while the test only waits for it to end.
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, kProgram.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  EXPECT_EQ(rc, 0) << "cannot start " << kProgram;
  return rc == 0 ? pid : -1;
}

// Waits at most `limit` for the child; kills it if it is still running then.
int Wait(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(120)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // With WNOHANG waitpid returns 0 while the child still runs, so this polls about every 20 ms
  // until the child has ended or the deadline passes.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // The blocking wait after SIGKILL reaps the child, so that no zombie is left behind.
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "legions did not end in time";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Follows the shell's convention for a child ended by a signal: SIGTERM is 15, so a game that
  // died of it gives 143 and cannot be mistaken for one that exited with 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the program to its end and reads the two output files only then, when they are complete. If
// the start fails, the result is the default Outcome with code -1 and empty texts.
Outcome RunLegions(const std::vector<std::string>& args, const TempDir& dir, const std::vector<std::string>& env = {},
                   std::chrono::seconds limit = std::chrono::seconds(120)) {
  Outcome o;
  pid_t pid = Spawn(args, dir, env);
  if (pid < 0) return o;
  o.code = Wait(pid, limit);
  o.out = TempDir::ReadBytes(dir.File("stdout.txt"));
  o.err = TempDir::ReadBytes(dir.File("stderr.txt"));
  return o;
}

// The data folder lies inside `dir`, so two runs with the same `dir` continue one saved game,
// while a fresh TempDir starts a new one.
std::vector<std::string> Headless(const TempDir& dir, std::vector<std::string> more) {
  std::vector<std::string> args{"--headless", "--data-dir", dir.File("data"), "--config", kTestConfig, "--seed", "1"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

struct ScriptCase {
  const char* script;
  int code;
  const char* stderrHas;  // with FILE standing for the script's path
};

TEST(Program, ScriptExitCodes) {
  const ScriptCase cases[] = {
      {"frames 2\nexpect prefs.none == null\n", 0, ""},
      {"frames 1\n\nexpect prefs.none == 1\nframes 1\n", 1, "FILE:3: expect prefs.none == 1: expected 1, actual null"},
      {"frames 1\nfly away\n", 1, "FILE:2: fly away: unknown command \"fly\""},
      {"screenshot shot.png\n", 1, "FILE:1: screenshot shot.png: screenshot needs a window"},
      {"scene Start\nscene GameMain\nscene Start\n", 0, ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string script = dir.File("test.script");
    TempDir::WriteBytes(script, c.script);
    Outcome o = RunLegions(Headless(dir, {"--script", script}), dir);
    EXPECT_EQ(o.code, c.code) << c.script << o.err;
    std::string want = c.stderrHas;
    // The script's path is known only now, as each case has its own folder. Only the first FILE is
    // replaced, so a case can name it once.
    if (auto at = want.find("FILE"); at != std::string::npos) want.replace(at, 4, script);
    // An empty text is found at position 0, so for the successful cases this check passes whatever
    // was printed to stderr.
    EXPECT_NE(o.err.find(want), std::string::npos) << o.err;
  }
}

TEST(Program, PrintGoesToStandardOutput) {
  TempDir dir;
  std::string script = dir.File("p.script");
  TempDir::WriteBytes(script, "print state.listPlayer[0].money\nprint prefs.none\n");
  Outcome o = RunLegions(Headless(dir, {"--script", script}), dir);
  EXPECT_EQ(o.code, 0) << o.err;
  // Compared whole rather than searched, so any other line on standard output fails the test. A
  // preference that was never set prints as null.
  EXPECT_EQ(o.out, "state.listPlayer[0].money = 10000\nprefs.none = null\n");
}

struct OptionCase {
  std::vector<std::string> args;
  int code;
  const char* stderrHas;
};

TEST(Program, BadOptionsAndConfigExitWithTwo) {
  TempDir dir;
  std::string badConfig = dir.File("bad.toml");
  TempDir::WriteBytes(badConfig, "[new_game\nmoney = \n");
  std::string notDir = dir.File("plain-file");
  TempDir::WriteBytes(notDir, "x");
  const std::string data = dir.File("data");
  std::string typo = dir.File("typo.toml"), port = dir.File("port.toml");
  // The misspelling is deliberate: it is the unknown key that the case below expects to be named.
  TempDir::WriteBytes(typo, "[window]\nheigth = 900\n");
  // Two values are out of range in one file. Two cases below run with it and each looks for a
  // different message, so the program has to report both faults and not stop at the first.
  TempDir::WriteBytes(port, "[leaderboard]\nport = 99999\n[new_game]\nmoney = -5\n");
  // A content file beside the config is the one read, and checked.
  std::filesystem::create_directories(dir.File("content"));
  const std::string withContent = dir.File("content/game.toml");
  std::filesystem::copy_file(kTestConfig, withContent);
  TempDir::WriteBytes(dir.File("content/content.toml"), "[general]\nhp_growth = \"a lot\"\n");
  // A sound file that names a model no recipe has.
  std::filesystem::create_directories(dir.File("model"));
  const std::string withModel = dir.File("model/game.toml");
  std::filesystem::copy_file(kTestConfig, withModel);
  std::string shipped = TempDir::ReadBytes(std::string(LEGIONS_SOURCE_DIR) + "/config/content.toml");
  // The 18 counts bytes, not characters: 8 for the key, equals sign and spaces, 2 for the quotes,
  // 5 for "hand:" and 3 for the UTF-8 character. If the shipped file no longer holds this text,
  // find returns npos and replace throws std::out_of_range, so a change there has to be followed
  // here.
  shipped.replace(shipped.find("model = \"hand:斧\""), 18, "model = \"hand:戟\"");
  TempDir::WriteBytes(dir.File("model/content.toml"), shipped);
  const OptionCase cases[] = {
      {{"--frames", "1", "--config", withContent}, 2, "content.toml: general: field \"hp_growth\" must be a whole number"},
      {{"--frames", "1", "--config", withModel}, 2,
       "content.toml: equipment[3] 斧: field \"model\": no model is named \"hand:戟\""},
      {{"--frames", "1", "--config", typo}, 2, "typo.toml: unknown key window.heigth"},
      {{"--frames", "1", "--config", port}, 2, "port.toml: leaderboard.port must be a whole number from 1 to 65535"},
      {{"--frames", "1", "--config", port}, 2, "port.toml: new_game.money must be a whole number from 0 to 2147483647"},
      {{"--frames", "abc"}, 2, "--frames"},
      {{"--frames", "-3"}, 2, "--frames must be 0 or more"},
      {{"--frames", "1", "--seed", "-1"}, 2, "--seed must be a whole number"},
      {{"--frames", "1", "--step", "0"}, 2, "--step must be"},
      {{"--frames", "1", "--step", "2"}, 2, "--step must be"},
      {{"--frames", "1", "--no-such-option"}, 2, "--no-such-option"},
      {{"--script", dir.File("missing.script")}, 2, "cannot read script"},
      {{"--frames", "1", "--config", dir.File("missing.toml")}, 2, "does not exist"},
      {{"--frames", "1", "--config", badConfig}, 2, "bad config file"},
      {{"--frames", "1", "--data-dir", notDir}, 2, "is not a directory"},
      {{"--frames", "1", "--graphics", "ultra"}, 2, "--graphics must be low, medium, high or auto"},
      {{"--frames", "1", "--trial-battle", "0"}, 2, "--trial-battle must be a floor of 1 or more"},
      {{"--simulate", "nobody", "--out", dir.File("sim")}, 2, "no policy named nobody"},
      {{"--simulate", "keen"}, 2, "--simulate needs --out DIR"},
      {{"--simulate", "keen", "--hours", "0", "--out", dir.File("sim")}, 2, "--hours must be above 0"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"--headless"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto given = [&](const char* opt) { return std::find(args.begin(), args.end(), opt) != args.end(); };
    // Cases that bring their own data folder or config keep it; the others get working ones, so
    // that the only thing wrong in a run is what its case is about.
    if (!given("--data-dir")) args.insert(args.end(), {"--data-dir", data});
    if (!given("--config")) args.insert(args.end(), {"--config", kTestConfig});
    Outcome o = RunLegions(args, dir);
    EXPECT_EQ(o.code, c.code) << c.args[0] << ": " << o.err;
    EXPECT_NE(o.err.find(c.stderrHas), std::string::npos) << o.err;
  }
}

TEST(Program, ThePlayersOwnConfigChangesTheShippedOne) {
  TempDir dir;
  // Spawn puts this in place of any inherited XDG_CONFIG_HOME, which keeps the real settings of
  // whoever runs the tests out of it. The arguments below name no --config, so the file under
  // conf/legions is looked up.
  const std::string xdg = "XDG_CONFIG_HOME=" + dir.path().string() + "/conf";
  std::filesystem::create_directories(dir.File("conf/legions"));
  std::string script = dir.File("money.script");
  TempDir::WriteBytes(script, "print state.listPlayer[0].money\nprint state.listPlayer[0].gem\n");
  const std::vector<std::string> args{"--headless", "--data-dir", dir.File("data"), "--seed", "1", "--script", script};

  // Only the silver is overridden here. The gems are still expected to be 100, which shows that
  // the player's file is laid over the shipped one key by key and does not replace it.
  TempDir::WriteBytes(dir.File("conf/legions/game.toml"), "[new_game]\nmoney = 777\n[leaderboard]\nhost = \"\"\n");
  Outcome mine = RunLegions(args, dir, {xdg});
  EXPECT_EQ(mine.code, 0) << mine.err;
  EXPECT_NE(mine.out.find("state.listPlayer[0].money = 777\nstate.listPlayer[0].gem = 100\n"), std::string::npos)
      << mine.out;

  // The first run left a save.db here; without the removal the last check of this test would find
  // that one.
  std::filesystem::remove_all(dir.File("data"));
  TempDir::WriteBytes(dir.File("conf/legions/game.toml"), "[new_game]\nmony = 777\n");
  Outcome typo = RunLegions(args, dir, {xdg});
  EXPECT_EQ(typo.code, 2);
  EXPECT_NE(typo.err.find("conf/legions/game.toml: unknown key new_game.mony"), std::string::npos) << typo.err;
  // A refused config must end the program before it creates a save.
  EXPECT_FALSE(std::filesystem::exists(dir.File("data/save.db")));
}

TEST(Program, TheBalanceToolPlaysANewGameAndWritesItsTableAndChart) {
  TempDir dir;
  Outcome list = RunLegions({"--simulate", "list"}, dir);
  EXPECT_EQ(list.code, 0);
  for (const char* policy : {"keen", "striker", "thrifty", "idle"}) EXPECT_NE(list.out.find(policy), std::string::npos);

  // The runs differ only in their output folder, which is what allows their tables to be compared
  // at the end. 0.03 hours are 108 seconds of play.
  auto simulate = [&](const std::string& out) {
    // Whole fights under the sanitizers: on a busy machine this takes minutes, not seconds.
    return RunLegions({"--config", kTestConfig, "--simulate", "thrifty", "--hours", "0.03", "--seed", "3", "--out", out}, dir,
                      {}, std::chrono::seconds(140));
  };
  Outcome first = simulate(dir.File("a"));
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_NE(first.out.find("policy=thrifty hours="), std::string::npos) << first.out;
  const std::string csv = TempDir::ReadBytes(dir.File("a") + "/progress.csv");
  // rfind with position 0 can only match at the very start, so this tests for a prefix. The header
  // is spelled out in full, so a new, renamed or reordered column has to be entered here too.
  ASSERT_EQ(csv.rfind("hours,floor,team_level,silver,gems,wins,losses,generals,legions\n", 0), 0u) << csv;
  // Play time only goes forward, the floor never falls, and the first fight is won.
  std::istringstream rows(csv.substr(csv.find('\n') + 1));
  std::string line;
  // Starts below zero so that a first row at 0 hours passes the comparison.
  double lastHours = -1;
  int lastFloor = 0, count = 0;
  while (std::getline(rows, line)) {
    double hours = 0;
    int floor = 0;
    // Only the first two columns are read; sscanf stops after them and the rest of the row is
    // ignored.
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%d", &hours, &floor), 2) << line;
    EXPECT_GE(hours, lastHours);
    EXPECT_GE(floor, lastFloor);
    lastHours = hours;
    lastFloor = floor;
    ++count;
  }
  EXPECT_GT(count, 3);
  EXPECT_GT(lastFloor, 1);
  // A PNG file begins with the byte 0x89 followed by these three letters, hence the offset of 1.
  EXPECT_EQ(TempDir::ReadBytes(dir.File("a") + "/progress.png").substr(1, 3), "PNG");
  // The game's own data folder is gone; the same seed plays the same game.
  EXPECT_FALSE(std::filesystem::exists(dir.File("a") + "/game-data"));
  ASSERT_EQ(simulate(dir.File("b")).code, 0);
  // The whole table must match byte for byte, so anything in the simulation that depends on the
  // clock or on an unseeded random number would show up here.
  EXPECT_EQ(TempDir::ReadBytes(dir.File("b") + "/progress.csv"), csv);
}

TEST(Program, HelpListsTheOptions) {
  TempDir dir;
  Outcome o = RunLegions({"--help"}, dir);
  EXPECT_EQ(o.code, 0);
  for (const char* opt : {"--headless", "--data-dir", "--config", "--seed", "--frames", "--script", "--step"})
    EXPECT_NE(o.out.find(opt), std::string::npos) << opt;
}

TEST(Program, TheScriptEndsWithTheQuitSave) {
  TempDir dir;
  std::string first = dir.File("first.script"), second = dir.File("second.script");
  // The script changes one value in the saved game and one preference and ends without asking for
  // a save. The second run shares the data folder, so it can see both values only if the quit
  // wrote both stores.
  TempDir::WriteBytes(first, "set state.listPlayer[0].money 4321\nset prefs.marker 7\n");
  TempDir::WriteBytes(second, "expect state.listPlayer[0].money == 4321\nexpect prefs.marker == 7\n");
  Outcome a = RunLegions(Headless(dir, {"--script", first}), dir);
  ASSERT_EQ(a.code, 0) << a.err;
  Outcome b = RunLegions(Headless(dir, {"--script", second}), dir);
  EXPECT_EQ(b.code, 0) << b.err;
}

TEST(Program, DataDirComesFromXdgAndIsPrivate) {
  TempDir dir;
  // No --data-dir is given, so the folder has to come from the XDG_DATA_HOME passed here.
  Outcome o = RunLegions({"--headless", "--frames", "2", "--config", kTestConfig}, dir,
                  {"XDG_DATA_HOME=" + dir.path().string() + "/xdg"});
  ASSERT_EQ(o.code, 0) << o.err;
  std::string data = dir.path().string() + "/xdg/legions";
  // The word struct is needed: the function stat hides the type of the same name.
  struct stat st {};
  ASSERT_EQ(stat(data.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: 0700 gives the owner full access
  // and everyone else none.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(std::filesystem::exists(data + "/save.db"));
  EXPECT_TRUE(std::filesystem::exists(data + "/prefs.db"));
}

// Waits until the running game has opened its stores.
void WaitForStores(const TempDir& dir) {
  // Running out of time is not reported here: the caller goes on, and its own checks have to
  // notice. The data folder must be new, because a prefs.db from an earlier run would end the wait
  // at once.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(dir.File("data/prefs.db")) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The file can exist before the game has finished starting, so it gets a little longer.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

TEST(Program, SigtermAndAClosedTerminalQuitWithTheQuitSave) {
  // SIGHUP is what a program receives when its terminal closes. Each signal gets a new folder, so
  // the second round cannot pass on the save of the first.
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    // No frame limit: it runs until told to stop.
    pid_t pid = Spawn({"--headless", "--data-dir", dir.File("data"), "--config", kTestConfig}, dir);
    ASSERT_GT(pid, 0);
    WaitForStores(dir);
    kill(pid, sig);
    // Exit code 0 shows that the game handled the signal and quit in order; unhandled, SIGTERM
    // would give 143 here and SIGHUP 129.
    EXPECT_EQ(Wait(pid, std::chrono::seconds(60)), 0) << TempDir::ReadBytes(dir.File("stderr.txt"));
    // Opened only after the game has ended, so what is read is what the quit left on disk.
    auto store = SaveStore::Open(dir.File("data/save.db"));
    EXPECT_TRUE(store->HasKey("listPlayer"));
    EXPECT_TRUE(store->HasKey("listVip"));
  }
}

TEST(Program, ASecondCopyOnTheSameDataFolderSaysSoAndTouchesNothing) {
  TempDir dir;
  pid_t first = Spawn({"--headless", "--data-dir", dir.File("data"), "--config", kTestConfig}, dir);
  ASSERT_GT(first, 0);
  WaitForStores(dir);
  // Takes the name and last write time of each entry, so a file that was added, removed or
  // rewritten makes two snapshots differ. They are sorted because directory_iterator promises no
  // order.
  auto snapshot = [&] {
    std::vector<std::pair<std::string, std::uintmax_t>> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.File("data")))
      files.emplace_back(e.path().filename().string(),
                         std::filesystem::last_write_time(e.path()).time_since_epoch().count());
    std::sort(files.begin(), files.end());
    return files;
  };
  // The first copy saves about once a second only when something changed; an idle one
  // leaves its files alone, so any change below is the second copy's.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  auto before = snapshot();
  // The second copy gets its own folder for its output; in `dir` it would truncate the files the
  // first copy is still writing to.
  TempDir other;
  Outcome second = RunLegions({"--headless", "--frames", "5", "--data-dir", dir.File("data"), "--config", kTestConfig},
                              other);
  // This refusal has its own exit code, apart from the 2 for bad options and the 1 for a failed
  // script.
  EXPECT_EQ(second.code, 3);
  EXPECT_NE(second.err.find("already running with the saves in " + dir.File("data")), std::string::npos)
      << second.err;
  EXPECT_EQ(snapshot(), before);
  // The first copy has to be gone, and not merely signalled, before the third run starts, or that
  // one would be refused as well.
  kill(first, SIGTERM);
  EXPECT_EQ(Wait(first, std::chrono::seconds(60)), 0);
  // Once the first copy is gone, the folder is free again.
  Outcome third = RunLegions({"--headless", "--frames", "2", "--data-dir", dir.File("data"), "--config", kTestConfig},
                             other);
  EXPECT_EQ(third.code, 0) << third.err;
}

// Needs a display, so it runs with the window tests (one at a time, after the rest).
TEST(WindowProgram, TheWindowOpensWhereAndAsLargeAsThePlayerLeftIt) {
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY counts as no display, like an unset one.
  if (!display || !*display) GTEST_SKIP() << "no display";
  TempDir dir;
  std::filesystem::create_directories(dir.File("data"));
  // The third and fourth numbers are the width and height, which the check for 1000x620 below
  // relies on.
  TempDir::WriteBytes(dir.File("data/window.txt"), "120 80 1000 620 0\n");
  // Turns off the leak check of AddressSanitizer, which would otherwise make the exit code
  // non-zero for leaks found at exit. Spawn replaces the inherited variable as a whole, so other
  // options set in it do not reach this child.
  const std::vector<std::string> env{"ASAN_OPTIONS=detect_leaks=0"};
  // Without --headless a real window is opened, and three frames are enough to open it and quit.
  Outcome o = RunLegions({"--frames", "3", "--data-dir", dir.File("data"), "--config", kTestConfig}, dir, env);
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.out.find("window open: 1000x620"), std::string::npos) << o.out;
  // Written back at the quit as the window was: the same place and size.
  EXPECT_EQ(TempDir::ReadBytes(dir.File("data/window.txt")), "120 80 1000 620 0\n");
  // A remembered size that makes no sense is ignored: the configured one applies.
  TempDir::WriteBytes(dir.File("data/window.txt"), "0 0 5 5 0\n");
  // Runs in the same folder, where the new output replaces that of the first run, so the size
  // searched for below can only come from this one.
  o = RunLegions({"--frames", "3", "--data-dir", dir.File("data"), "--config", kTestConfig}, dir, env);
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.out.find("window open: 1600x900"), std::string::npos) << o.out;
}

}  // namespace
