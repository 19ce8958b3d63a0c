// The leaderboard server: upload checks, the board and its store, the config file, and the
// real server on loopback with well-behaved and badly behaved clients.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <deque>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <nlohmann/json.hpp>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "AccountStore.h"
#include "Board.h"
#include "Name.h"
#include "RankIndex.h"
#include "RankingStore.h"
#include "ServerConfig.h"
#include "ServerHost.h"
#include "Upload.h"
#include "leaderboard/LeaderboardProtocol.h"
#include "leaderboard/LoopbackTools.h"
#include "platform/services/AccountClient.h"
#include "platform/services/AccountProtocol.h"

using namespace std::chrono_literals;
using looptest::RawClient;
using looptest::TempDir;

namespace {

// The two tokens differ, so they stand for two separate owners throughout the tests. At 32
// characters each they lie inside the 16 to 128 that IsValidToken accepts.
const std::string kTokenA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string kTokenB = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

// The text is "name|level|floor|vip" in parameter 1 and the token goes in parameter 2. Nothing is
// checked here, so tests can also use it to send bad texts and short tokens.
net::Bytes UploadFrame(const std::string& text, const std::string& token) {
  return net::Encode(net::MakeRequest(leaderboard::kOpUpload, {{1, text}, {2, token}}));
}

// A response without a text parameter gives a null JSON value, which NamesOf turns into an empty
// list, so comparing names fails cleanly. Text that is not JSON makes parse throw, and that fails
// the test.
nlohmann::json RankingOf(const net::Frame& f) {
  const std::string* text = net::TextAt(f.parameters, leaderboard::kParamText);
  return text ? nlohmann::json::parse(*text) : nlohmann::json();
}

std::vector<std::string> NamesOf(const nlohmann::json& rows) {
  std::vector<std::string> names;
  for (const auto& r : rows) names.push_back(r.at("name").get<std::string>());
  return names;
}

// A server in the background of the test, on a free loopback port, with its data in dir.
struct RunningServer {
  // The lambda runs at once and builds full settings from the limits alone, because a delegating
  // constructor must have its argument ready before the other constructor starts.
  explicit RunningServer(const std::string& dir, lb::ServerLimits limits = {}) : RunningServer(dir, [&] {
    lb::ServerSettings s;
    s.net.limits = limits;
    return s;
  }()) {}
  RunningServer(const std::string& dir, lb::ServerSettings s) {
    // Port 0 lets the system choose a free port, so tests do not collide with each other or with a
    // real server. The chosen number is known only after Open, through port(). Any port or data
    // folder the caller set is overwritten.
    s.net.port = 0;
    s.dataDir = dir;
    std::string error;
    // Throwing here leaves the object unconstructed, so the destructor does not run and Stop and
    // Join are not called on a host that was not started.
    if (!host.Open(s, &error)) throw std::runtime_error(error);
    host.RunInBackground();
  }
  // Join comes before the host member is destroyed, so the background work has ended by then. A
  // test may already have called Stop itself, in which case it is called a second time here.
  // Declare the TempDir before the server, so that the server goes first.
  ~RunningServer() {
    host.Stop();
    host.Join();
  }
  int port() const { return host.Port(); }
  lb::ServerHost host;
};

// Quiet logs: the robustness tests provoke warnings on purpose.
struct QuietLog {
  // The member is set before the body runs, so it holds the level from before the change. The
  // level is global to spdlog, and the destructor puts it back even when an ASSERT leaves the test
  // early.
  QuietLog() : before(spdlog::get_level()) { spdlog::set_level(spdlog::level::err); }
  ~QuietLog() { spdlog::set_level(before); }
  spdlog::level::level_enum before;
};

}  // namespace

// --- upload checks ----------------------------------------------------------------------

TEST(UploadParser, AcceptsAndRefusesByTheRules) {
  // An empty expected value means that the text must be refused.
  struct Case {
    std::string text;
    std::optional<lb::Upload> expected;
  };
  // Each character takes three bytes in UTF-8, so this name has 32 characters but 96 bytes. Its
  // acceptance below shows that the length limit counts characters and not bytes.
  const std::string name32 = [] {
    std::string s;
    for (int i = 0; i < 32; ++i) s += "名";
    return s;
  }();
  // The last three fields are taken from the right and the rest is the name: "a|b|1|1|0" gives vip
  // 0, floor 1, level 1 and the name "a|b". The accepted and refused rows mark the ranges: level 1
  // to 100, floor 1 to 2147483647, vip 0 to 20. Signs, blanks, trailing letters and empty numbers
  // are refused. The last row begins with an overlong sequence, which is not valid UTF-8.
  const Case cases[] = {
      {"测试|12|35|3", lb::Upload{"测试", 12, 35, 3}},
      {"a|b|1|1|0", lb::Upload{"a|b", 1, 1, 0}},  // split from the right
      {"||1|1|0", lb::Upload{"|", 1, 1, 0}},
      {name32 + "|100|2147483647|20", lb::Upload{name32, 100, 2147483647, 20}},
      {name32 + "名|1|1|0", std::nullopt},  // 33 characters
      {"|12|35|3", std::nullopt},           // empty name
      {"甲|0|1|0", std::nullopt},
      {"甲|101|1|0", std::nullopt},
      {"甲|1|0|0", std::nullopt},
      {"甲|1|1|-1", std::nullopt},
      {"甲|1|1|21", std::nullopt},
      {"甲|+5|1|0", std::nullopt},
      {"甲| 5|1|0", std::nullopt},
      {"甲|5x|1|0", std::nullopt},
      {"甲||1|0", std::nullopt},
      {"甲|1|99999999999|0", std::nullopt},
      {"甲|1|1", std::nullopt},
      {"", std::nullopt},
      {"\xC0\xAF|1|1|0", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    lb::ParsedUpload p = lb::ParseUpload(c.text);
    // Comparing the optionals checks both whether there is an upload and all its values. The next
    // check ties the error text to it: there is a reason exactly when there is no upload.
    EXPECT_EQ(p.upload, c.expected);
    EXPECT_EQ(p.error.empty(), c.expected.has_value());
  }
}

TEST(UploadParser, TokensArePrintableAndOfSaneLength) {
  // Both ends of the length range are tested: 16 and 128 pass, 15 and 129 fail. The last two
  // tokens are 20 and 17 characters long, so it is the blank and the newline that get them
  // refused, not their length.
  EXPECT_TRUE(lb::IsValidToken(kTokenA));
  EXPECT_TRUE(lb::IsValidToken(std::string(16, 'x')));
  EXPECT_TRUE(lb::IsValidToken(std::string(128, '~')));
  EXPECT_FALSE(lb::IsValidToken(std::string(15, 'x')));
  EXPECT_FALSE(lb::IsValidToken(std::string(129, 'x')));
  EXPECT_FALSE(lb::IsValidToken("0123456789abcdef 123"));
  EXPECT_FALSE(lb::IsValidToken("0123456789abcdef\n"));
}

// --- the board and its store ------------------------------------------------------------

TEST(Board, KeepsFirstUploadOrderAndOwnershipAcrossARestart) {
  TempDir dir;
  const std::string path = (dir.path() / "lb.db").string();
  {
    // The board keeps using the store it is given, so the store is declared first and destroyed
    // last. Leaving this block closes both, and what follows can only come from the file.
    auto store = lb::OpenSqliteStore(path);
    lb::Board board(*store);
    EXPECT_EQ(board.Apply({"甲", 5, 10, 1}, kTokenA), lb::UploadOutcome::Recorded);
    EXPECT_EQ(board.Apply({"乙", 9, 3, 0}, kTokenB), lb::UploadOutcome::Recorded);
    EXPECT_EQ(board.Apply({"甲", 6, 11, 1}, kTokenA), lb::UploadOutcome::Recorded);  // stays first
    ASSERT_TRUE(board.Commit());
  }
  auto store = lb::OpenSqliteStore(path);
  lb::Board board(*store);
  // 乙 has the higher level but stays second, since the whole ranking is in the order of first
  // uploads. 甲 shows its second upload's values in its first upload's place.
  const nlohmann::json rows = nlohmann::json::parse(board.RankingJson());
  EXPECT_EQ(rows, nlohmann::json::parse(R"([
      {"name":"甲","level":6,"moTa层数":11,"vip":1,"is有过记录":true},
      {"name":"乙","level":9,"moTa层数":3,"vip":0,"is有过记录":true}])"));
  // The higher values do not help: the name belongs to the token that first uploaded it, and that
  // link must have survived the reopening. The owner repeating the stored values gets Unchanged
  // instead of Recorded.
  EXPECT_EQ(board.Apply({"甲", 100, 100, 20}, kTokenB), lb::UploadOutcome::NameTaken);
  EXPECT_EQ(board.Apply({"甲", 6, 11, 1}, kTokenA), lb::UploadOutcome::Unchanged);
  EXPECT_EQ(nlohmann::json::parse(board.RankingJson()), rows);
}

TEST(Board, EncodesTheRankingOnlyAfterARowChanged) {
  TempDir dir;
  auto store = lb::OpenSqliteStore((dir.path() / "lb.db").string());
  lb::Board board(*store);
  board.Apply({"甲", 5, 10, 1}, kTokenA);
  board.Commit();
  // Asking for the message is what encodes the ranking, which makes this the first rebuild. The
  // unchanged and the refused upload that follow must leave the encoded message usable, so the
  // count is still 1 after the second request.
  auto first = board.RankingMessage(0);
  board.Apply({"甲", 5, 10, 1}, kTokenA);    // unchanged
  board.Apply({"甲", 50, 10, 1}, kTokenB);   // refused
  board.Commit();
  EXPECT_EQ(board.RankingMessage(0), first);
  EXPECT_EQ(board.Rebuilds(), 1);
  // A real change of level makes the next request encode again, which brings the count to 2.
  board.Apply({"甲", 6, 10, 1}, kTokenA);
  board.Commit();
  EXPECT_NE(board.RankingMessage(0), first);
  EXPECT_EQ(board.Rebuilds(), 2);
}

TEST(Board, AChangeInOneChunkOfRowsShowsInTheWholeRanking) {
  TempDir dir;
  auto store = lb::OpenSqliteStore((dir.path() / "lb.db").string());
  lb::Board board(*store);
  // This fills two chunks and puts five rows in a third, so the test covers a full chunk that
  // changes, a full one that does not, and a partial one that grows.
  const int rows = static_cast<int>(lb::Board::kRowsPerChunk) * 2 + 5;
  for (int i = 0; i < rows; ++i) board.Apply({"p" + std::to_string(i), 1, 1 + i, 0}, kTokenA);
  ASSERT_TRUE(board.Commit());
  nlohmann::json before = nlohmann::json::parse(board.RankingJson());
  ASSERT_EQ(before.size(), static_cast<std::size_t>(rows));
  // Row kRowsPerChunk + 7 lies in the second chunk. Its floor stays 1 + middle in the new upload,
  // so the level is the only value that changes.
  const int middle = static_cast<int>(lb::Board::kRowsPerChunk) + 7;
  board.Apply({"p" + std::to_string(middle), 42, 1 + middle, 0}, kTokenA);
  board.Apply({"新", 2, 2, 2}, kTokenB);
  ASSERT_TRUE(board.Commit());
  const nlohmann::json after = nlohmann::json::parse(board.RankingJson());
  // The expected result is made by editing the earlier ranking: one level replaced and one row
  // appended. Any other difference, such as a stale or misplaced chunk, shows in the printed diff.
  before[middle]["level"] = 42;
  before.push_back({{"name", "新"}, {"level", 2}, {"moTa层数", 2}, {"vip", 2}, {"is有过记录", true}});
  EXPECT_EQ(after, before) << nlohmann::json::diff(before, after).dump();
}

TEST(Board, NamesNeedingEscapesStayValidJson) {
  TempDir dir;
  auto store = lb::OpenSqliteStore((dir.path() / "lb.db").string());
  lb::Board board(*store);
  // JSON needs escapes for the quote, the backslash and the characters below 0x20, but not for
  // 0x7F. The name goes straight to the board, without the name check that would refuse control
  // characters.
  const std::string odd = "a\"b\\c\n\x01\t\x1f\x7f|</script>甲";
  board.Apply({odd, 1, 1, 0}, kTokenA);
  board.Commit();
  // Parsing must give the same bytes back. The search below is stricter and wants the encoded name
  // to match the library's own spelling of each escape, so two encoders that differ only in style
  // would be told apart.
  EXPECT_EQ(nlohmann::json::parse(board.RankingJson())[0]["name"], odd);
  // Written as the JSON library writes it.
  EXPECT_NE(board.RankingJson().find(nlohmann::json(odd).dump()), std::string::npos) << board.RankingJson();
}

namespace {

// A store whose commits can be made to fail, to see the board recover.
class FlakyStore : public lb::RankingStore {
 public:
  // The board sees only committed rows here, so whatever it loads after a failed commit is what a
  // real file would still hold.
  std::vector<lb::StoredPlayer> LoadAll() override { return committed; }
  // Work is done on a copy of the committed rows, which is why dropping the copy is all that a
  // rollback has to do.
  void Begin() override { staged = committed; }
  void Commit() override {
    // The throw comes before the assignment, so a failed commit leaves the committed rows exactly
    // as the last good one made them.
    if (failCommit) throw lb::StoreError("disk full");
    committed = staged;
  }
  void Rollback() override { staged.clear(); }
  void Insert(lb::StoredPlayer& p) override {
    // The id is written into the caller's row, so later updates can find it. Ids start at 1 and
    // follow the number of staged rows, which works because rows are not deleted.
    p.id = static_cast<std::int64_t>(staged.size()) + 1;
    staged.push_back(p);
  }
  void UpdateValues(const lb::StoredPlayer& p) override {
    for (auto& s : staged)
      if (s.id == p.id) s = p;
  }
  std::vector<lb::StoredPlayer> committed, staged;
  bool failCommit = false;
};

}  // namespace

TEST(Board, AFailedCommitLeavesWhatTheStoreReallyHolds) {
  FlakyStore store;
  lb::Board board(store);
  board.Apply({"甲", 5, 10, 1}, kTokenA);
  ASSERT_TRUE(board.Commit());
  // From here the store holds 甲 at level 5. The next transaction carries a changed row and a new
  // one, so the board has both kinds of change to take back.
  store.failCommit = true;
  board.Apply({"甲", 7, 10, 1}, kTokenA);
  board.Apply({"乙", 1, 1, 0}, kTokenB);
  std::string error;
  // Commit reports the failure as a return value and hands out the store's text, instead of
  // letting the exception through. Afterwards 乙 is gone and 甲 is back at 5, not 7.
  EXPECT_FALSE(board.Commit(&error));
  EXPECT_EQ(error, "disk full");
  EXPECT_EQ(NamesOf(nlohmann::json::parse(board.RankingJson())), std::vector<std::string>{"甲"});
  EXPECT_EQ(nlohmann::json::parse(board.RankingJson())[0]["level"], 5);
}

TEST(SqliteStore, RefusesAFileThatIsNotADatabase) {
  TempDir dir;
  const std::string path = (dir.path() / "lb.db").string();
  std::ofstream(path) << "this is not a database, and it is long enough to look like a header.........";
  // SQLite does not look at a file's header when opening it but when it is first used. The store
  // therefore has to touch the file before it returns for the refusal to come here, before a board
  // is built on it.
  EXPECT_THROW(lb::OpenSqliteStore(path), lb::StoreError);
}

// A commit's frames reach the file by the time it returns, so a process that dies right after
// keeps it; a write the file refuses fails the commit, and the file stays as it was.
TEST(SqliteStore, ACommitIsInTheFileWhenItReturnsAndARefusedWriteFailsIt) {
  TempDir dir;
  const std::string path = (dir.path() / "lb.db").string();
  constexpr int kRows = 300;
  // Rows of about 1.5 KB: the second commit changes some 150 pages, far more than the file
  // may grow by.
  auto row = [](int i, int floor) {
    // The 1500-byte hash makes the row large: a 4096-byte page holds two such rows, so 300 rows
    // fill about 150 pages. Only the floor differs between the two transactions, so its value
    // tells which one a stored row came from.
    lb::StoredPlayer p;
    p.id = i + 1;
    p.name = "将" + std::to_string(i);
    p.level = 1;
    p.floor = floor;
    p.salt = net::Bytes(16, static_cast<std::uint8_t>(i));
    p.tokenHash = net::Bytes(1500, static_cast<std::uint8_t>(i));
    return p;
  };
  // The child takes the file size limit and the ignored signal upon itself, and it can end without
  // cleaning up. None of this touches the test process.
  const pid_t child = ::fork();
  if (child == 0) {
    // The exit code is the child's only report: 0 when the second commit was refused with a
    // StoreError, 2 when it claimed success, 1 for anything unexpected. Starting at 1 means that a
    // failure in the setup cannot look like success.
    int code = 1;
    try {
      auto store = lb::OpenSqliteStore(path);
      store->Begin();
      for (int i = 0; i < kRows; ++i) {
        lb::StoredPlayer p = row(i, 1);
        store->Insert(p);
      }
      store->Commit();
      struct stat log {};
      ::stat((path + "-wal").c_str(), &log);
      // By default this signal ends a process that writes past its file size limit. Ignored, the
      // write fails with an error instead, and the store can report it.
      std::signal(SIGXFSZ, SIG_IGN);
      // The limit is the log's size after the first commit plus 64 KiB, room for some 15 pages of
      // 4096 bytes. The second commit needs about ten times that, so it cannot fit.
      const rlimit limit{static_cast<rlim_t>(log.st_size) + 64 * 1024, RLIM_INFINITY};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      store->Begin();
      for (int i = 0; i < kRows; ++i) store->UpdateValues(row(i, 2));
      try {
        store->Commit();
        // Reached only if Commit returned normally although the log had no room for its pages.
        code = 2;
      } catch (const lb::StoreError&) {
        store->Rollback();
        code = 0;
      }
    } catch (const std::exception&) {
      code = 1;
    }
    ::_exit(code);  // nothing closed or copied back on the way out
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ::waitpid(child, &status, 0);
  // If the child was killed by a signal it has no exit code, so this must hold before the code is
  // read. Code 2 is checked first because it has a message of its own.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 2) << "a commit the file could not take was reported as done";
  ASSERT_EQ(WEXITSTATUS(status), 0);

  // Read by a plain connection, as another tool on the machine would.
  sqlite3* db = nullptr;
  // The child left without closing its store, so its rows may still be only in the "-wal" file
  // beside the database. SQLite takes that log into account when a connection first uses the file.
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // Gives the first column of the first row as text, or an empty string if the statement fails,
  // has no row or yields NULL. The text is copied before finalize, which ends the life of SQLite's
  // own buffer.
  auto one = [&](const char* sql) {
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      if (const unsigned char* text = sqlite3_column_text(st, 0)) out = reinterpret_cast<const char*>(text);
    sqlite3_finalize(st);
    return out;
  };
  // The expected text is "300 1 1". A single row from the refused commit would make the maximum 2,
  // and a lost one would lower the count. The coalesce calls keep the result readable for an empty
  // table, since joining text with NULL gives NULL.
  EXPECT_EQ(one("SELECT count(*) || ' ' || coalesce(min(floor), '-') || ' ' || coalesce(max(floor), '-') FROM players"),
            std::to_string(kRows) + " 1 1");
  // Upload times are whole seconds since 1970, as the table has always held them.
  EXPECT_EQ(one("SELECT count(*) FROM players WHERE typeof(first_upload) = 'integer' AND first_upload = last_upload "
                "AND abs(last_upload - CAST(strftime('%s', 'now') AS INTEGER)) < 600"),
            std::to_string(kRows));
  EXPECT_EQ(one("PRAGMA integrity_check"), "ok");
  sqlite3_close(db);
}

// The WAL is copied back into the file while the store is open, and a steady stream of
// commits, each coming while the last are copied, must not make it grow without end: it
// starts again once long, and keeps every row.
TEST(SqliteStore, TheLogStartsAgainUnderASteadyStreamOfCommits) {
  TempDir dir;
  const std::string path = (dir.path() / "lb.db").string();
  constexpr int kRows = 1000;
  constexpr int kMostCommits = 40000;
  // The WAL's header counts the times it started again (bytes 12-15, big-endian).
  auto starts = [&] {
    // The file is opened afresh for every reading, so the count is current. A missing or short
    // file leaves the bytes at zero. Bytes 0, 0, 1, 2 would read as 258.
    std::ifstream log(path + "-wal", std::ios::binary);
    unsigned char h[16] = {};
    log.read(reinterpret_cast<char*>(h), sizeof h);
    return (std::uint32_t{h[12]} << 24) | (std::uint32_t{h[13]} << 16) | (std::uint32_t{h[14]} << 8) | h[15];
  };
  int commits = 0;
  {
    lb::SqliteOptions options;
    // A low threshold, so that the log has reason to start again after few commits.
    options.logFramesBeforeRestart = 64;
    auto store = lb::OpenSqliteStore(path, options);
    lb::StoredPlayer p;
    p.salt = net::Bytes(16, 7);
    p.tokenHash = net::Bytes(1500, 7);  // a page holds two rows: each commit below writes a page of its own
    store->Begin();
    for (int i = 0; i < kRows; ++i) {
      p.id = i + 1;
      p.name = "将" + std::to_string(i);
      store->Insert(p);
    }
    store->Commit();
    // Left alone, the store copies its log back into the file by itself within a second or so.
    const auto until = std::chrono::steady_clock::now() + 10s;
    // A thousand rows at two to a page are 500 pages, or 2,048,000 bytes. The main file reaches
    // that size only once the log has been copied into it. The deadline keeps the loop from
    // hanging, and the check after it reports the failure.
    while (std::filesystem::file_size(path) < kRows / 2 * 4096 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(20ms);
    EXPECT_GE(std::filesystem::file_size(path), std::uintmax_t{kRows / 2 * 4096}) << "the log was never copied back";
    // Commits one after the other, as fast as they go, until the log has started again three
    // times (how soon depends on how fast the disk syncs).
    const std::uint32_t before = starts();
    // The loop ends at the third restart or after 40000 commits, whichever comes first. The
    // difference is taken in unsigned arithmetic, so it stays right even if the header's counter
    // wraps.
    for (; commits < kMostCommits && starts() - before < 3; ++commits) {
      // 7 shares no factor with 1000, so any 1000 commits in a row touch each row once: commit 0
      // changes id 1, commit 1 id 8, commit 143 id 2. The floor records the number of the commit,
      // which lets the check at the end tell which write a row kept.
      p.id = 1 + (commits * 7) % kRows;
      p.floor = commits;
      store->Begin();
      store->UpdateValues(p);
      store->Commit();
      store->KeepLogShort();  // as the writer thread does after each commit
    }
    EXPECT_GE(starts() - before, 3u) << "the log kept all " << commits << " commits";
  }
  std::map<std::int64_t, int> floors;
  // The first store is closed by now, so this reads the file as a new process would. LoadAll
  // returns its rows by value, so they outlive the temporary store that produced them.
  for (const lb::StoredPlayer& p : lb::OpenSqliteStore(path)->LoadAll()) floors[p.id] = p.floor;
  ASSERT_EQ(floors.size(), std::size_t{kRows});
  // Each of the last 1000 commits was the final write to its row, so its number must be that row's
  // floor. Earlier commits were overwritten and are left out. With fewer than 1000 commits the
  // loop starts at 0 and rows without an update are not compared.
  for (int c = std::max(0, commits - kRows); c < commits; ++c) EXPECT_EQ(floors[1 + (c * 7) % kRows], c);
}

// A server started by hand under a usual umask: the account file holds password hashes.
TEST(AccountStore, TheFileAndTheFolderItMakesAreTheServersUserAlone) {
  TempDir dir;
  // With this umask, files and folders made without further care would usually be readable by
  // everyone. The modes expected below can therefore only come from the server. The umask belongs
  // to the whole process, so it is put back at the end.
  const mode_t umaskBefore = ::umask(022);
  const std::filesystem::path data = dir.path() / "made" / "data";
  {
    lb::ServerSettings s;
    s.net.port = 0;
    s.dataDir = data.string();
    s.accounts.hashOps = 1;
    s.accounts.hashMemoryKib = 8;
    lb::ServerHost host;
    std::string error;
    // Opening the host is enough to create the folders and the account files. It is not set
    // running, so there is nothing to stop or join here.
    ASSERT_TRUE(host.Open(s, &error)) << error;
    auto mode = [](const std::filesystem::path& p) {
      struct stat st {};
      // A path that cannot be examined gives -1, which matches no mode, so a missing file fails
      // the check.
      return ::stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(data / "accounts.db"), 0600);
    EXPECT_EQ(mode(data / "accounts.db.key"), 0600);
    // SQLite makes the log file when it needs it, so it may not be there. If it is, it can hold
    // the same rows as the database and must be just as closed.
    if (std::filesystem::exists(data / "accounts.db-wal")) {
      EXPECT_EQ(mode(data / "accounts.db-wal"), 0600);
    }
    // Two folder levels were missing before Open, and both must come out private, not just the
    // innermost.
    EXPECT_EQ(mode(data), 0700);
    EXPECT_EQ(mode(dir.path() / "made"), 0700);
  }
  // A file made readable by others before is closed again.
  ::chmod((data / "accounts.db").c_str(), 0644);
  // The file was just made readable by others. Opening it through the store must neither fail nor
  // leave it so: the mode goes from 0644 back to 0600.
  EXPECT_NO_THROW(lb::OpenSqliteAccountStore((data / "accounts.db").string(), {}));
  struct stat st {};
  ASSERT_EQ(::stat((data / "accounts.db").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::umask(umaskBefore);
}

// --- settings ---------------------------------------------------------------------------

TEST(ServerSettings, TheShippedConfigFileReadsAsTheDefaults) {
  lb::ServerSettings read;
  // LEGIONS_TEST_DIR must be a string literal set by the build, since it is joined here with the
  // literal after it. Both settings objects start out equal, so a difference below comes from a
  // value in the shipped file. When a default changes, the file has to change with it.
  EXPECT_TRUE(lb::ReadSettingsFile(LEGIONS_TEST_DIR "/../server/legions-server.toml", read).empty());
  const lb::ServerSettings defaults;
  EXPECT_EQ(read.net.address, defaults.net.address);
  EXPECT_EQ(read.net.port, defaults.net.port);
  EXPECT_EQ(read.net.limits.maxFrameBytes, defaults.net.limits.maxFrameBytes);
  EXPECT_EQ(read.net.limits.maxConnections, defaults.net.limits.maxConnections);
  EXPECT_EQ(read.net.limits.idleSeconds, defaults.net.limits.idleSeconds);
  EXPECT_EQ(read.net.limits.requestsPerSecond, defaults.net.limits.requestsPerSecond);
  EXPECT_EQ(read.net.limits.maxPendingResponses, defaults.net.limits.maxPendingResponses);
  EXPECT_EQ(read.net.limits.maxConnectionsPerAddress, defaults.net.limits.maxConnectionsPerAddress);
  EXPECT_EQ(read.net.limits.newNamesPerHour, defaults.net.limits.newNamesPerHour);
  EXPECT_EQ(read.net.limits.frameSeconds, defaults.net.limits.frameSeconds);
  EXPECT_EQ(read.storeFile, defaults.storeFile);
  EXPECT_EQ(read.storeEngine, defaults.storeEngine);
  EXPECT_EQ(read.redis.address, defaults.redis.address);
  EXPECT_EQ(read.redis.port, defaults.redis.port);
  EXPECT_EQ(read.redis.prefix, defaults.redis.prefix);
  EXPECT_EQ(read.redisPasswordFile, defaults.redisPasswordFile);
  EXPECT_EQ(read.fullSync, defaults.fullSync);
  EXPECT_EQ(read.logLevel, defaults.logLevel);
  EXPECT_EQ(read.accounts.enabled, defaults.accounts.enabled);
  EXPECT_EQ(read.accounts.clientId, defaults.accounts.clientId);
  EXPECT_EQ(read.accounts.hashOps, defaults.accounts.hashOps);
  EXPECT_EQ(read.accounts.hashMemoryKib, defaults.accounts.hashMemoryKib);
  // The time windows are compared by number only, while the offset is compared by value.
  EXPECT_EQ(read.accounts.compliance.windows.size(), defaults.accounts.compliance.windows.size());
  EXPECT_EQ(read.accounts.compliance.utcOffsetMinutes, defaults.accounts.compliance.utcOffsetMinutes);
  EXPECT_TRUE(lb::CheckSettings(read).empty());
}

// Each case holds one mistake and a piece of the message it must cause. The piece names the
// section, key or value concerned, so a message about something else does not pass.
TEST(ServerSettings, ReportsEveryProblem) {
  struct Case {
    const char* toml;
    const char* problem;
  };
  const Case cases[] = {
      {"[server]\nprot = 1\n", "unknown key server.prot"},
      {"[sever]\n", "unknown section [sever]"},
      {"[server]\nport = \"10001\"\n", "server.port has the wrong type"},
      {"[server]\nport = 70000\n", "server.port must be 0 to 65535"},
      {"[limits]\nmax_frame_bytes = 10\n", "limits.max_frame_bytes must be 64"},
      {"[limits]\nidle_seconds = 0\n", "limits.idle_seconds must be above 0"},
      {"[limits]\nrequests_per_second = -1\n", "limits.requests_per_second must be above 0"},
      {"[store]\nsynchronous = \"sometimes\"\n", "store.synchronous must be"},
      {"[store]\nengine = \"mysql\"\n", "store.engine \"mysql\" is not known"},
      {"[store]\nredis_port = 0\n", "store.redis_port must be 1 to 65535"},
      {"[log]\nlevel = \"loud\"\n", "log.level \"loud\""},
      {"[server\n", "config:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toml);
    lb::ServerSettings s;
    std::vector<std::string> problems = lb::ReadSettingsText(c.toml, s);
    // Some mistakes show while the text is read, others only when the finished settings are
    // checked. The two lists are joined, so the test does not depend on which step reports a
    // problem.
    for (std::string& p : lb::CheckSettings(s)) problems.push_back(p);
    bool found = false;
    // Any of the reported problems may match, since one mistake can lead to several messages.
    for (const std::string& p : problems) found = found || p.find(c.problem) != std::string::npos;
    EXPECT_TRUE(found) << (problems.empty() ? "no problem reported" : problems[0]);
  }
}

// --- the server on loopback -------------------------------------------------------------

TEST(LeaderboardServer, AnswersAnUploadWithTheWholeRanking) {
  TempDir dir;
  RunningServer server(dir.str());
  RawClient a(server.port());
  RawClient b(server.port());
  ASSERT_TRUE(a.Send(UploadFrame("甲|5|10|1", kTokenA)));
  std::optional<net::Frame> ra = a.ReadFrame();
  ASSERT_TRUE(ra);
  EXPECT_EQ(ra->kind, net::FrameKind::Response);
  // The response repeats the operation code of the request, which is how a client can tell what an
  // answer belongs to.
  EXPECT_EQ(ra->code, leaderboard::kOpUpload);
  EXPECT_EQ(ra->returnCode, leaderboard::kOk);
  EXPECT_EQ(NamesOf(RankingOf(*ra)), std::vector<std::string>{"甲"});

  ASSERT_TRUE(b.Send(UploadFrame("乙|9|3|0", kTokenB)));
  std::optional<net::Frame> rb = b.ReadFrame();
  ASSERT_TRUE(rb);
  // The second player's answer holds both rows, including the one uploaded over another
  // connection. The order is that of the first uploads, although 乙 has the higher level.
  EXPECT_EQ(NamesOf(RankingOf(*rb)), (std::vector<std::string>{"甲", "乙"}));
}

TEST(LeaderboardServer, RefusesRequestsItCannotRecord) {
  TempDir dir;
  RunningServer server(dir.str());
  // The owner puts 甲 on the board first, so that the last case below meets a name that is taken.
  RawClient owner(server.port());
  ASSERT_TRUE(owner.Send(UploadFrame("甲|5|10|1", kTokenA)));
  ASSERT_TRUE(owner.ReadFrame());

  struct Case {
    const char* what;
    net::Bytes frame;
    std::int16_t returnCode;
    bool carriesRanking;
  };
  // Operation 99 comes with good text but no token and still gets kUnknownOperation, so the
  // operation is judged before the parameters. Of these refusals only the taken name brings the
  // ranking along, while each one brings a reason.
  const Case cases[] = {
      {"unknown operation", net::Encode(net::MakeRequest(99, {{1, std::string("甲|1|1|0")}})), leaderboard::kUnknownOperation,
       false},
      {"no token", net::Encode(net::MakeRequest(1, {{1, std::string("丙|1|1|0")}})), leaderboard::kInvalidUpload, false},
      {"short token", UploadFrame("丙|1|1|0", "short"), leaderboard::kInvalidUpload, false},
      {"no text", net::Encode(net::MakeRequest(1, {{2, kTokenB}})), leaderboard::kInvalidUpload, false},
      {"text as a number", net::Encode(net::MakeRequest(1, {{1, std::int32_t{5}}, {2, kTokenB}})),
       leaderboard::kInvalidUpload, false},
      {"empty name", UploadFrame("|1|1|0", kTokenB), leaderboard::kInvalidUpload, false},
      {"level 101", UploadFrame("丙|101|1|0", kTokenB), leaderboard::kInvalidUpload, false},
      {"someone else's name", UploadFrame("甲|100|999|20", kTokenB), leaderboard::kNameTaken, true},
  };
  // One connection sends all the cases, so this also shows that a refusal leaves the connection
  // open and usable.
  RawClient other(server.port());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(other.Send(c.frame));
    std::optional<net::Frame> r = other.ReadFrame();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->returnCode, c.returnCode);
    EXPECT_TRUE(net::TextAt(r->parameters, leaderboard::kParamReason));
    EXPECT_EQ(net::TextAt(r->parameters, leaderboard::kParamText) != nullptr, c.carriesRanking);
  }
  // None of it changed the board.
  ASSERT_TRUE(owner.Send(UploadFrame("甲|5|10|1", kTokenA)));
  std::optional<net::Frame> r = owner.ReadFrame();
  ASSERT_TRUE(r);
  // The owner's repeated upload serves as a way to read the board. Level 5 shows that the refused
  // 100 did not get in, and the single row shows that no 丙 was added.
  EXPECT_EQ(RankingOf(*r), nlohmann::json::parse(R"([{"name":"甲","level":5,"moTa层数":10,"vip":1,"is有过记录":true}])"));
}

TEST(LeaderboardServer, DropsBadClientsAndKeepsServingTheOthers) {
  QuietLog quiet;
  TempDir dir;
  lb::ServerLimits limits;
  limits.maxFrameBytes = 1024;
  RunningServer server(dir.str(), limits);
  const net::Bytes upload = UploadFrame("甲|5|10|1", kTokenA);
  struct Case {
    const char* what;
    net::Bytes sent;
  };
  // With a text of 2000 characters this frame is well formed but larger than the 1024 bytes
  // allowed above.
  net::Bytes oversized = net::Encode(net::MakeRequest(1, {{1, std::string(2000, 'a')}}));
  // The frame begins with its length in four bytes, here 0x7FFFFFFF, and only three more bytes
  // follow. The server has to act on the announced length, since waiting for the rest would take
  // until a time limit.
  net::Bytes announcedHuge = {0x7F, 0xFF, 0xFF, 0xFF, 1, 0, 1};
  net::Bytes garbage(300, 0x5A);
  net::Bytes notUtf8 = {0, 0, 0, 12, 1, 0, 1, 0, 1, 0, 1, 5, 0, 0, 0, 1};
  notUtf8.push_back(0xFF);
  // The length does not count its own four bytes. Adding 0xFF, which occurs nowhere in valid
  // UTF-8, makes the frame 17 bytes long, so the field goes from 12 to 13. Without this the frame
  // would be cut short and refused for the wrong reason.
  notUtf8[3] = static_cast<std::uint8_t>(notUtf8.size() - 4);
  net::Bytes aResponse = net::Encode(net::MakeResponse(1, 0, {}));
  const Case cases[] = {
      {"oversized frame", oversized},
      {"announced 2 GiB", announcedHuge},
      {"garbage", garbage},
      {"text that is not UTF-8", notUtf8},
      {"a response instead of a request", aResponse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawClient bad(server.port());
    ASSERT_TRUE(bad.Send(c.sent));
    EXPECT_TRUE(bad.ClosedByPeer());
    // After each bad client a new connection must get a normal answer. The upload is the same
    // every time, so from the second round on it changes nothing and still has to be answered with
    // kOk.
    RawClient good(server.port());
    ASSERT_TRUE(good.Send(upload));
    std::optional<net::Frame> r = good.ReadFrame();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->returnCode, leaderboard::kOk);
  }
}

TEST(LeaderboardServer, ATruncatedFrameCostsNothingButItsConnection) {
  QuietLog quiet;
  TempDir dir;
  RunningServer server(dir.str());
  {
    RawClient cut(server.port());
    const net::Bytes upload = UploadFrame("甲|5|10|1", kTokenA);
    // Ten bytes are past the length field but short of the whole frame, so the server is left
    // holding an unfinished frame when the connection closes.
    ASSERT_TRUE(cut.Send(net::Bytes(upload.begin(), upload.begin() + 10)));
  }  // closed half-way
  RawClient good(server.port());
  ASSERT_TRUE(good.Send(UploadFrame("乙|1|1|0", kTokenB)));
  std::optional<net::Frame> r = good.ReadFrame();
  ASSERT_TRUE(r);
  // 甲 is missing, so nothing of the half-sent upload was recorded.
  EXPECT_EQ(NamesOf(RankingOf(*r)), std::vector<std::string>{"乙"});
}

TEST(LeaderboardServer, ASlowNeverFinishingFrameDoesNotHoldUpOthersAndTimesOut) {
  QuietLog quiet;
  TempDir dir;
  lb::ServerLimits limits;
  limits.idleSeconds = 1.0;
  RunningServer server(dir.str(), limits);
  RawClient slow(server.port());
  const net::Bytes upload = UploadFrame("慢|5|10|1", kTokenA);
  // Six bytes cover the length and the start of the content, so the server is waiting for the rest
  // of a frame it has already begun.
  ASSERT_TRUE(slow.Send(net::Bytes(upload.begin(), upload.begin() + 6)));
  for (int i = 0; i < 3; ++i) {
    RawClient good(server.port());
    ASSERT_TRUE(good.Send(UploadFrame("快|1|1|" + std::to_string(i), kTokenB)));
    // The slow frame is still unfinished in every round, so an answer within this time shows that
    // the server does not wait for one client before serving another.
    std::optional<net::Frame> r = good.ReadFrame(2000ms);
    ASSERT_TRUE(r);
    EXPECT_EQ(NamesOf(RankingOf(*r)), std::vector<std::string>{"快"});
    ASSERT_TRUE(slow.Send(net::Bytes{upload[6 + static_cast<std::size_t>(i)]}));  // one byte now and then
  }
  // Nine bytes have been sent and nothing more follows, so the idle time of one second runs out.
  // The five seconds leave room for a slow machine.
  EXPECT_TRUE(slow.ClosedByPeer(5000ms));
}

TEST(LeaderboardServer, EnforcesTheRequestRateAndConnectionLimit) {
  QuietLog quiet;
  TempDir dir;
  lb::ServerLimits limits;
  limits.requestsPerSecond = 5;
  limits.maxConnections = 2;
  RunningServer server(dir.str(), limits);

  RawClient flood(server.port());
  net::Bytes burst;
  for (int i = 0; i < 20; ++i) {
    const net::Bytes one = UploadFrame("洪|1|1|0", kTokenA);
    burst.insert(burst.end(), one.begin(), one.end());
  }
  // All twenty uploads go out in one write and so come in far faster than five a second. Going
  // over the rate costs the client its connection, not just an error answer.
  ASSERT_TRUE(flood.Send(burst));
  EXPECT_TRUE(flood.ClosedByPeer());

  RawClient first(server.port());
  RawClient second(server.port());
  // Both places are now taken. This upload makes the second connection the more recently active
  // one, which decides who has to leave when a third arrives.
  ASSERT_TRUE(second.Send(UploadFrame("乙|1|1|0", kTokenB)));
  ASSERT_TRUE(second.ReadFrame());
  // At the limit a new connection takes the place of the one idle longest.
  RawClient third(server.port());
  EXPECT_TRUE(first.ClosedByPeer());
  ASSERT_TRUE(third.Send(UploadFrame("甲|1|1|0", kTokenB)));
  EXPECT_TRUE(third.ReadFrame());
  ASSERT_TRUE(second.Send(UploadFrame("乙|1|1|0", kTokenB)));
  EXPECT_TRUE(second.ReadFrame()) << "the one that spoke since stays";
}

TEST(LeaderboardServer, StopAnswersWhatArrivedAndKeepsIt) {
  TempDir dir;
  {
    RunningServer server(dir.str());
    RawClient a(server.port());
    ASSERT_TRUE(a.Send(UploadFrame("甲|5|10|1", kTokenA)));
    ASSERT_TRUE(a.ReadFrame());
    // The client has its answer and is merely connected. Stop has to close such a connection
    // itself instead of waiting for the client to leave.
    server.host.Stop();
    EXPECT_TRUE(a.ClosedByPeer());
  }
  RunningServer again(dir.str());
  // A new server on the same folder finds the row, so it was in the file and not just in the
  // memory of the first.
  EXPECT_EQ(again.host.board().Size(), 1u);
}

// --- names ------------------------------------------------------------------------------

TEST(PlayerNames, AreKeptInOneSpellingWithNothingHidden) {
  struct Case {
    const char* what;
    std::string raw;
    std::optional<std::string> kept;
  };
  // The kept names are trimmed at both ends, keep their inner blanks and have their parts
  // composed: "e" with U+0301 becomes U+00E9. The NUL case gives its length because a plain
  // literal would end at the NUL. Literals such as "\x8D" "b" are split because the "b" would
  // otherwise be read as another hex digit. The last case has 36 characters before trimming and 32
  // after, so trimming comes before counting.
  const Case cases[] = {
      {"plain", "赵子龙", "赵子龙"},
      {"decomposed accent composes", "Jose\xCC\x81", "Jos\xC3\xA9"},
      {"Hangul jamo compose", "\xE1\x84\x80\xE1\x85\xA1", "\xEA\xB0\x80"},
      {"spaces trimmed", "  赵 云 ", "赵 云"},
      {"ideographic space trimmed", "\xE3\x80\x80关羽\xE3\x80\x80", "关羽"},
      {"no-break space trimmed", "\xC2\xA0张飞", "张飞"},
      {"only spaces", "   ", std::nullopt},
      {"only ideographic spaces", "\xE3\x80\x80\xE3\x80\x80", std::nullopt},
      {"NUL", std::string("ab\0c", 4), std::nullopt},
      {"newline", "a\nb", std::nullopt},
      {"tab", "a\tb", std::nullopt},
      {"DEL", "a\x7F", std::nullopt},
      {"C1 control", "a\xC2\x85", std::nullopt},
      {"zero-width space", "a\xE2\x80\x8B", std::nullopt},
      {"zero-width joiner", "a\xE2\x80\x8D" "b", std::nullopt},
      {"right-to-left override", "\xE2\x80\xAE" "abc", std::nullopt},
      {"left-to-right mark", "abc\xE2\x80\x8E", std::nullopt},
      {"byte order mark", "\xEF\xBB\xBF" "abc", std::nullopt},
      {"soft hyphen", "ab\xC2\xAD", std::nullopt},
      {"Hangul filler", "\xE3\x85\xA4", std::nullopt},
      {"variation selector", "a\xEF\xB8\x8F", std::nullopt},
      {"line separator", "a\xE2\x80\xA8", std::nullopt},
      {"private use", "a\xEE\x80\x80", std::nullopt},
      {"32 characters after trimming", "  " + std::string(32, 'x') + "  ", std::string(32, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const lb::NameCheck r = lb::NormaliseName(c.raw);
    EXPECT_EQ(r.name, c.kept);
    // A refused name comes with a reason and an accepted one without, the same rule that
    // ParseUpload follows.
    EXPECT_EQ(r.error.empty(), c.kept.has_value());
  }
}

TEST(LeaderboardServer, LookAlikeNamesMeetTheNameTheyImitate) {
  QuietLog quiet;
  TempDir dir;
  RunningServer server(dir.str());
  RawClient a(server.port());
  ASSERT_TRUE(a.Send(UploadFrame("Jos\xC3\xA9|5|10|1", kTokenA)));
  ASSERT_TRUE(a.ReadFrame());
  struct Case {
    const char* what;
    std::string text;
    std::int16_t returnCode;
  };
  // The first two texts turn into the very name on the board once normalised, so they collide with
  // its owner. The other two cannot be made into a name at all and get a different code.
  const Case cases[] = {
      {"decomposed spelling", "Jose\xCC\x81|9|9|9", leaderboard::kNameTaken},
      {"padded with spaces", " Jos\xC3\xA9 |9|9|9", leaderboard::kNameTaken},
      {"with a zero-width space", "Jos\xC3\xA9\xE2\x80\x8B|9|9|9", leaderboard::kNameRefused},
      {"only spaces", "   |9|9|9", leaderboard::kNameRefused},
  };
  RawClient b(server.port());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(b.Send(UploadFrame(c.text, kTokenB)));
    std::optional<net::Frame> r = b.ReadFrame();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->returnCode, c.returnCode);
    EXPECT_EQ(NamesOf(RankingOf(*r)), std::vector<std::string>{"Jos\xC3\xA9"});  // the refusal brings the board
  }
  // The owner's own padded upload is the same name.
  ASSERT_TRUE(a.Send(UploadFrame("Jose\xCC\x81 |6|10|1", kTokenA)));
  std::optional<net::Frame> r = a.ReadFrame();
  ASSERT_TRUE(r);
  // The same decomposed spelling that was refused for the other token is accepted from the owner,
  // and the level 6 lands on the existing row instead of making a second one.
  EXPECT_EQ(r->returnCode, leaderboard::kOk);
  EXPECT_EQ(RankingOf(*r)[0]["level"], 6);
}

// --- limits per address -----------------------------------------------------------------

TEST(LeaderboardServer, OneAddressCannotTakeEveryConnection) {
  QuietLog quiet;
  TempDir dir;
  lb::ServerLimits limits;
  limits.maxConnectionsPerAddress = 3;
  RunningServer server(dir.str(), limits);
  std::vector<std::unique_ptr<RawClient>> hog;
  for (int i = 0; i < 3; ++i) {
    hog.push_back(std::make_unique<RawClient>(server.port(), "127.0.0.2"));
    ASSERT_TRUE(hog.back()->Send(UploadFrame("占" + std::to_string(i) + "|1|1|0", kTokenA)));
    ASSERT_TRUE(hog.back()->ReadFrame());  // answered: the server holds the connection
  }
  RawClient fourth(server.port(), "127.0.0.2");
  EXPECT_TRUE(fourth.ClosedByPeer(2000ms));
  // Another address is still served.
  RawClient player(server.port(), "127.0.0.1");
  ASSERT_TRUE(player.Send(UploadFrame("甲|1|1|0", kTokenA)));
  EXPECT_TRUE(player.ReadFrame());
  // A closed connection gives its place back.
  hog.pop_back();
  // Until the server has noticed the closed connection a new one is still turned away, so the
  // attempt is repeated. The client of each attempt is closed when the lambda returns and does not
  // itself use up the address's places.
  EXPECT_TRUE(looptest::WaitFor([&] {  // the server sees the close a moment later
    RawClient again(server.port(), "127.0.0.2");
    return again.Send(UploadFrame("乙|1|1|0", kTokenB)) && again.ReadFrame(500ms).has_value();
  }));
}

// Twenty connections from each of many addresses, idle or trickling a frame a byte at a time,
// once filled the server: a player arriving was turned away.
TEST(LeaderboardServer, ManyAddressesHoldingConnectionsCannotKeepAPlayerOut) {
  QuietLog quiet;
  for (const bool trickle : {false, true}) {
    SCOPED_TRACE(trickle ? "trickling" : "idle");
    TempDir dir;
    lb::ServerLimits limits;
    // Twelve addresses with four connections each make 48, more than the 40 the server takes. None
    // goes over its own limit of four, so the limit per address alone does not keep room for the
    // player.
    limits.maxConnections = 40;
    limits.maxConnectionsPerAddress = 4;
    limits.busyIdleSeconds = 60;  // here the room comes from closing the idlest at the limit
    RunningServer server(dir.str(), limits);
    const net::Bytes slow = UploadFrame("慢|1|1|0", kTokenA);
    std::vector<std::unique_ptr<RawClient>> hogs;
    for (int a = 0; a < 12; ++a)
      for (int i = 0; i < 4; ++i) {
        hogs.push_back(std::make_unique<RawClient>(server.port(), "127.0.1." + std::to_string(a + 2)));
        // Three bytes are fewer than the length field needs, so the server cannot even know how
        // long the frame will be. These connections have sent something, yet they must not count
        // for more than a player with a real request.
        if (trickle) { ASSERT_TRUE(hogs.back()->Send(net::Bytes(slow.begin(), slow.begin() + 3))); }
      }
    // Each round makes a new connection and drops it at the end, so the player has to find room
    // three times over, not just once by luck.
    for (int round = 0; round < 3; ++round) {
      RawClient player(server.port(), "127.0.0.1");
      ASSERT_TRUE(player.Send(UploadFrame("甲|1|1|0", kTokenB)));
      std::optional<net::Frame> r = player.ReadFrame(2000ms);
      ASSERT_TRUE(r) << "round " << round;
      EXPECT_EQ(r->returnCode, leaderboard::kOk);
    }
  }
}

TEST(LeaderboardServer, ABusyServerClosesIdleConnectionsSooner) {
  QuietLog quiet;
  TempDir dir;
  lb::ServerLimits limits;
  limits.maxConnections = 10;
  limits.busyIdleSeconds = 0.3;
  RunningServer server(dir.str(), limits);
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 8; ++i) idle.push_back(std::make_unique<RawClient>(server.port()));
  // Eight of ten connections are below the mark. Waiting 800 ms, well past the 0.3 s of the busy
  // idle time, shows that this shorter time is not yet in use.
  EXPECT_FALSE(idle[0]->ClosedByPeer(800ms)) << "below 90 % the idle time is the usual one";
  idle.push_back(std::make_unique<RawClient>(server.port()));
  // The ninth connection reaches 90 % of ten. The first eight have by now been silent for longer
  // than 0.3 s, so they go.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(idle[i]->ClosedByPeer(3000ms)) << "at 90 % the busy idle time applies";
  // With one connection left out of ten the usual idle time is back, and the ninth outlives the
  // short one.
  EXPECT_FALSE(idle[8]->ClosedByPeer(800ms)) << "and no longer once the server is quiet again";
}

// --- sign-in beside the leaderboard ---------------------------------------------------------

net::Bytes RegisterFrame(lb::ServerHost& host, const std::string& name) {
  net::ParameterMap p;
  p.emplace(account::kParamClientId, std::string("legions"));
  p.emplace(account::kParamName, name);
  // The password is sealed with the public key of this very host, so the frame is of use only to
  // the server it was made for.
  p.emplace(account::kParamPassword, AccountClient::Seal("password1", host.accounts()->PublicKey()));
  p.emplace(account::kParamBirthDate, std::string("1980-01-01"));
  return net::Encode(net::MakeRequest(account::kOpRegister, p));
}

// A password hash costs what it costs; it must not hold up anyone else's answers, nor let an
// answer behind it on its own connection overtake it.
TEST(LeaderboardServer, SignInsHashAsideAndEachConnectionIsAnsweredInOrder) {
  QuietLog quiet;
  TempDir dir;
  lb::ServerSettings settings;
  settings.accounts.hashOps = 4;  // slow on purpose: about a second under the sanitizers
  settings.accounts.hashMemoryKib = 64 * 1024;
  // A single hashing thread gives the registration one place to run. The test needs the hash to
  // last longer than the checks made while it runs, hence the high cost set above.
  settings.accounts.hashPool.threads = 1;
  RunningServer server(dir.str(), settings);

  RawClient registering(server.port(), "127.0.0.2");
  net::Bytes both = RegisterFrame(server.host, "zhaoyun");
  const net::Bytes upload = UploadFrame("赵云|1|1|0", kTokenA);
  // The upload goes out in the same write, right behind the registration. It needs no hashing and
  // could be answered at once, so its answer would come first if the server did not keep the order
  // of each connection.
  both.insert(both.end(), upload.begin(), upload.end());
  ASSERT_TRUE(registering.Send(both));
  RawClient player(server.port(), "127.0.0.3");
  ASSERT_TRUE(player.Send(UploadFrame("甲|1|1|0", kTokenB)));
  // This client sent its upload after the registration was on its way and is served while that one
  // still waits, so the hash does not block the other connections.
  ASSERT_TRUE(player.ReadFrame(5000ms)) << "answered while the hash runs";
  EXPECT_FALSE(registering.ReadFrame(50ms)) << "the registration, and the upload behind it, still wait for the hash";

  // The long wait is for the hash. The upload's answer comes right after it, so a shorter wait
  // will do for the second frame.
  std::optional<net::Frame> first = registering.ReadFrame(20000ms);
  std::optional<net::Frame> second = registering.ReadFrame(5000ms);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->code, account::kOpRegister);
  EXPECT_EQ(first->returnCode, account::kOk);
  EXPECT_EQ(second->code, leaderboard::kOpUpload);
}

TEST(LeaderboardServer, NewNamesFromOneAddressAreCountedAcrossConnections) {
  QuietLog quiet;
  TempDir dir;
  lb::ServerLimits limits;
  limits.newNamesPerHour = 3;
  RunningServer server(dir.str(), limits);
  std::vector<std::int16_t> codes;
  for (int i = 0; i < 5; ++i) {  // a new connection for each, as the flood did
    RawClient c(server.port(), "127.0.0.2");
    ASSERT_TRUE(c.Send(UploadFrame("洪" + std::to_string(i) + "|1|1|0", kTokenA)));
    std::optional<net::Frame> r = c.ReadFrame();
    ASSERT_TRUE(r);
    codes.push_back(r->returnCode);
  }
  // The first three names use up the address's allowance, and the fourth and fifth are refused.
  // The count belongs to the address: each upload came over a connection of its own, and all used
  // the same token.
  EXPECT_EQ(codes, (std::vector<std::int16_t>{0, 0, 0, leaderboard::kTooManyNewNames, leaderboard::kTooManyNewNames}));
  EXPECT_EQ(server.host.board().Size(), 3u);
  // Names already on the board still upload, and other addresses still make names.
  RawClient owner(server.port(), "127.0.0.2");
  // 洪0 is already on the board, so this upload creates no name and passes although the allowance
  // is spent.
  ASSERT_TRUE(owner.Send(UploadFrame("洪0|7|1|0", kTokenA)));
  std::optional<net::Frame> r = owner.ReadFrame();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->returnCode, leaderboard::kOk);
  RawClient other(server.port(), "127.0.0.1");
  ASSERT_TRUE(other.Send(UploadFrame("新|1|1|0", kTokenB)));
  r = other.ReadFrame();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->returnCode, leaderboard::kOk);
}

TEST(LeaderboardServer, AFrameTricklingInIsClosedAtTheFrameTimeThoughNeverIdle) {
  QuietLog quiet;
  TempDir dir;
  lb::ServerLimits limits;
  // The idle time is set far beyond the length of the test, so only the time allowed for one frame
  // can close the connection.
  limits.idleSeconds = 60;
  limits.frameSeconds = 0.6;
  RunningServer server(dir.str(), limits);
  RawClient slow(server.port());
  const net::Bytes upload = UploadFrame("慢|5|10|1", kTokenA);
  const auto start = std::chrono::steady_clock::now();
  bool closed = false;
  for (std::size_t i = 0; i < upload.size() && !closed; ++i) {
    // Waiting up to 100 ms after each byte spreads the frame out. A failed send also means that
    // the server has closed the connection.
    closed = !slow.Send(net::Bytes{upload[i]}) || slow.ClosedByPeer(100ms);
  }
  EXPECT_TRUE(closed || slow.ClosedByPeer(1000ms));
  // The text and token alone are 42 bytes, so the whole frame would take more than four seconds at
  // this pace. Ending within three shows that it was cut off before it was complete.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  // Frames that arrive whole in time, one after another, are not affected.
  RawClient steady(server.port());
  // Four frames with 200 ms pauses take more than the 0.6 s allowed for a frame, yet each is
  // answered. The time is therefore measured for each frame and not over the whole connection.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(steady.Send(UploadFrame("稳|1|1|" + std::to_string(i), kTokenB)));
    ASSERT_TRUE(steady.ReadFrame());
    std::this_thread::sleep_for(200ms);
  }
}

TEST(ServerAddresses, IPv6CountsByItsNetwork) {
  auto key = [](const char* a) { return lb::Server::AddressKey(asio::ip::make_address(a)); };
  // An IPv4 address written in its IPv6 form counts as the IPv4 address, so a client cannot have
  // two counts by using both. Real IPv6 addresses share a key when their first four groups, 64
  // bits, are the same, since one network can hold a great many addresses.
  EXPECT_EQ(key("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(key("::ffff:10.0.0.7"), "10.0.0.7");
  EXPECT_EQ(key("2001:db8:1:2:aaaa::1"), key("2001:db8:1:2:bbbb::9"));
  EXPECT_NE(key("2001:db8:1:2::1"), key("2001:db8:1:3::1"));
}

// --- ranks kept as rows change ----------------------------------------------------------

namespace {

// The ranking rule written out plainly: highest first, equal values in first-upload order.
std::vector<std::uint32_t> SortedRows(const std::vector<lb::RankValues>& rows, int key) {
  // The rows are numbered in upload order before sorting, and a stable sort leaves equal values in
  // that order. Floors 3, 9, 3 give the rows 1, 0, 2.
  std::vector<std::uint32_t> order(rows.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return rows[a].Of(key) > rows[b].Of(key); });
  return order;
}

}  // namespace

TEST(RankIndex, AgreesWithAStableSortThroughManyChanges) {
  // Small blocks split and empty often; the bulk build is checked half-way.
  for (std::size_t blockWords : {std::size_t{1024}, std::size_t{4}, std::size_t{16}}) {
  SCOPED_TRACE(blockWords);
  // A fixed seed makes every run perform the same changes, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<lb::RankValues> rows;
  lb::RankIndex index(blockWords);
  auto random = [&] {
    // Few distinct floors, so ties are common and the first-upload rule is exercised.
    return lb::RankValues{1 + static_cast<int>(rng() % 100), 1 + static_cast<int>(rng() % 30),
                          static_cast<int>(rng() % 21)};
  };
  for (int step = 0; step < 3000; ++step) {
    // The first 50 steps only insert. After that about one step in three does, which leaves
    // roughly a thousand rows at the end and far more moves than inserts. A row's number is its
    // position in rows, as in first-upload order.
    if (rows.size() < 50 || rng() % 3 == 0) {
      rows.push_back(random());
      index.Insert(static_cast<std::uint32_t>(rows.size() - 1), rows.back());
    } else {
      const auto row = static_cast<std::uint32_t>(rng() % rows.size());
      // The old values must be copied before they are replaced, because Move is given both: where
      // the row stands now and where it has to go.
      const lb::RankValues before = rows[row];
      rows[row] = random();
      // Often only one value changes, as when a player climbs a floor.
      if (rng() % 2 == 0) {
        rows[row].level = before.level;
        rows[row].vip = before.vip;
      }
      index.Move(row, before, rows[row]);
    }
    // The index is built anew from the rows after 1500 steps of single changes. The later steps
    // then run on a bulk-built index, so both ways of filling it have to lead to the same ranks.
    if (step == 1500) index.Build(rows);
    // The full comparison runs at steps 499, 999 and so on up to 2999, six times for each block
    // size, since checking every rank after every change would be slow.
    if (step % 500 != 499) continue;
    for (int key = 0; key < lb::kRankKeys; ++key) {
      SCOPED_TRACE(key);
      const std::vector<std::uint32_t> sorted = SortedRows(rows, key);
      // By the first check the index has about 200 rows, so 100 can be taken from the sorted list.
      // Ranks count from 1, hence r + 1 for the row at position r.
      EXPECT_EQ(index.Top(key, 100), std::vector<std::uint32_t>(sorted.begin(), sorted.begin() + 100));
      for (std::size_t r = 0; r < sorted.size(); ++r)
        ASSERT_EQ(index.Rank(key, sorted[r], rows[sorted[r]]), r + 1) << "row " << sorted[r];
    }
  }
  EXPECT_EQ(index.Size(), rows.size());
  }
}

TEST(Board, TheCompactAnswerHoldsTheTopOfEachKeyAndTheOwnRanks) {
  TempDir dir;
  auto store = lb::OpenSqliteStore((dir.path() / "lb.db").string());
  lb::Board board(*store);
  const int players = 250;
  for (int i = 0; i < players; ++i)
    board.Apply({"p" + std::to_string(i), 1 + i % 100, 1 + (i * 37) % 200, i % 21}, kTokenA);
  ASSERT_TRUE(board.Commit());
  // The whole ranking lists the players in upload order. Sorting it stably by one member gives the
  // order the compact answer must agree with, ties included.
  const nlohmann::json whole = nlohmann::json::parse(board.RankingJson());
  // By level p123 is far outside the top 100: its level is 24, 178 players are higher and p23 has
  // the same level but came earlier, so its rank is 180. The own rank must therefore come from
  // somewhere other than the listed rows.
  const std::string me = "p123";
  const nlohmann::json compact = nlohmann::json::parse(board.CompactJson(&me));
  const char* lists[] = {"byLevel", "byFloor", "byVip"};
  const char* members[] = {"level", "moTa层数", "vip"};
  for (int key = 0; key < 3; ++key) {
    SCOPED_TRACE(lists[key]);
    // What the game would get by ranking the whole board itself.
    std::vector<nlohmann::json> ranked(whole.begin(), whole.end());
    std::stable_sort(ranked.begin(), ranked.end(), [&](const nlohmann::json& a, const nlohmann::json& b) {
      return a[members[key]].get<int>() > b[members[key]].get<int>();
    });
    EXPECT_EQ(compact[lists[key]], nlohmann::json(std::vector<nlohmann::json>(ranked.begin(), ranked.begin() + 100)));
    std::size_t mine = 0;
    while (ranked[mine]["name"] != me) ++mine;
    EXPECT_EQ(compact["myRanks"][key], mine + 1);
  }
  const std::string stranger = "nobody";
  // A name that is not on the board and no name at all both leave the ranks null, while the three
  // lists are still there.
  EXPECT_TRUE(nlohmann::json::parse(board.CompactJson(&stranger))["myRanks"].is_null());
  EXPECT_TRUE(nlohmann::json::parse(board.CompactJson(nullptr))["myRanks"].is_null());
}

TEST(Board, ReEncodesTheCompactTopOnlyWhenAChangeReachesIt) {
  TempDir dir;
  auto store = lb::OpenSqliteStore((dir.path() / "lb.db").string());
  lb::Board board(*store);
  // All 300 players share level 50 and vip 10, and their floors run from 1000 down to 701. A row
  // with lower values in all three is thus well outside the top 100 of every key.
  for (int i = 0; i < 300; ++i) board.Apply({"p" + std::to_string(i), 50, 1000 - i, 10}, kTokenA);
  board.Apply({"low", 1, 1, 0}, kTokenB);
  ASSERT_TRUE(board.Commit());
  // The first request builds the compact top, so the count taken next is a baseline with nothing
  // left to encode.
  board.CompactJson(nullptr);
  const int before = board.CompactRebuilds();
  board.Apply({"low", 2, 2, 0}, kTokenB);  // still last by every key
  board.Apply({"late", 1, 1, 0}, kTokenB);  // new, last by every key
  ASSERT_TRUE(board.Commit());
  board.CompactJson(nullptr);
  EXPECT_EQ(board.CompactRebuilds(), before);
  board.Apply({"low", 2, 5000, 0}, kTokenB);  // now first by floor
  ASSERT_TRUE(board.Commit());
  const std::string low = "low";
  const nlohmann::json c = nlohmann::json::parse(board.CompactJson(&low));
  // One new encoding is enough, though the change touched a single list. "low" is behind the 300
  // players at level 50 and ahead of "late", which makes 301, and its floor of 5000 beats p0's
  // 1000.
  EXPECT_EQ(board.CompactRebuilds(), before + 1);
  EXPECT_EQ(c["byFloor"][0]["name"], "low");
  EXPECT_EQ(c["myRanks"], nlohmann::json::parse("[301, 1, 301]"));  // before "late" by VIP: uploaded first
  board.Apply({"low", 2, 3, 0}, kTokenB);  // and out of the top again
  ASSERT_TRUE(board.Commit());
  // Leaving the top has to renew it just as entering does, or "low" would still be shown first.
  EXPECT_EQ(nlohmann::json::parse(board.CompactJson(&low))["byFloor"][0]["name"], "p0");
}

TEST(LeaderboardServer, AnswersWithTheCompactRankingWhenAskedAndTheWholeOneOtherwise) {
  TempDir dir;
  RunningServer server(dir.str());
  RawClient a(server.port());
  ASSERT_TRUE(a.Send(UploadFrame("甲|5|10|1", kTokenA)));
  ASSERT_TRUE(a.ReadFrame());
  // Parameter 3 asks for the compact form. It is passed as a general value so that the test can
  // also send one of the wrong type.
  auto compactUpload = [](const std::string& text, const std::string& token, net::Value flag) {
    return net::Encode(net::MakeRequest(leaderboard::kOpUpload, {{1, text}, {2, token}, {3, flag}}));
  };
  // The same connection uploads for both players. Ownership goes by the token in each upload and
  // not by the connection.
  ASSERT_TRUE(a.Send(compactUpload("乙|9|3|0", kTokenB, true)));
  std::optional<net::Frame> r = a.ReadFrame();
  ASSERT_TRUE(r);
  ASSERT_EQ(r->returnCode, leaderboard::kOk);
  nlohmann::json c = RankingOf(*r);
  EXPECT_EQ(NamesOf(c["byLevel"]), (std::vector<std::string>{"乙", "甲"}));
  EXPECT_EQ(NamesOf(c["byFloor"]), (std::vector<std::string>{"甲", "乙"}));
  // The ranks are in the order level, floor, vip: 乙 leads with 9 against 5, then trails with 3
  // against 10 and 0 against 1.
  EXPECT_EQ(c["myRanks"], nlohmann::json::parse("[1, 2, 2]"));
  // Someone else's name: the ranking without own ranks.
  ASSERT_TRUE(a.Send(compactUpload("甲|9|3|0", kTokenB, true)));
  r = a.ReadFrame();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->returnCode, leaderboard::kNameTaken);
  EXPECT_TRUE(RankingOf(*r)["myRanks"].is_null());
  // false, or no parameter at all: the whole board as before.
  ASSERT_TRUE(a.Send(compactUpload("乙|9|3|0", kTokenB, false)));
  r = a.ReadFrame();
  ASSERT_TRUE(r);
  // The whole ranking is a JSON array of rows, whereas the compact one is an object with named
  // lists.
  EXPECT_TRUE(RankingOf(*r).is_array());
  ASSERT_TRUE(a.Send(compactUpload("乙|9|3|0", kTokenB, std::int32_t{1})));
  r = a.ReadFrame();
  ASSERT_TRUE(r);
  // The number 1 is not taken for true. A flag of the wrong type makes the upload invalid.
  EXPECT_EQ(r->returnCode, leaderboard::kInvalidUpload);
}

// --- the board's writes --------------------------------------------------------------------

namespace {

// Unlike an upload, parameter 1 holds the bare name without any values.
net::Bytes NameCheckFrame(const std::string& name, const std::string& token) {
  return net::Encode(net::MakeRequest(leaderboard::kOpNameCheck, {{1, name}, {2, token}}));
}

// Frames sent in one write, so the server reads them together.
net::Bytes Joined(std::initializer_list<net::Bytes> frames) {
  net::Bytes all;
  for (const net::Bytes& f : frames) all.insert(all.end(), f.begin(), f.end());
  return all;
}

}  // namespace

// Another program holding the board's file locked stalls the server's commits. An upload is
// answered only once it is in the file; what a connection sent behind it waits its turn,
// while another connection's read is answered meanwhile. A write that cannot be made at all
// is answered as failed, and the board shows what the file holds.
TEST(LeaderboardServer, UploadsAreAnsweredOnceInTheFileAndInTheOrderSent) {
  QuietLog quiet;
  TempDir dir;
  RunningServer server(dir.str());
  RawClient a(server.port());
  ASSERT_TRUE(a.Send(UploadFrame("甲|5|10|1", kTokenA)));
  ASSERT_TRUE(a.ReadFrame());
  auto other = lb::OpenSqliteStore((dir.path() / "leaderboard.db").string());
  other->Begin();  // takes the write lock

  ASSERT_TRUE(a.Send(Joined({UploadFrame("甲|6|10|1", kTokenA), NameCheckFrame("甲", kTokenB),
                             UploadFrame("乙|2|2|0", kTokenB), NameCheckFrame("丙", kTokenB)})));
  RawClient b(server.port());
  ASSERT_TRUE(b.Send(NameCheckFrame("甲", kTokenB)));
  // The lock is still held by this test, so b's answer cannot have waited for a's uploads to be
  // written. 甲 is taken in either case, as its row was stored before.
  const std::optional<net::Frame> check = b.ReadFrame(3000ms);
  ASSERT_TRUE(check) << "a read waits for no write";
  EXPECT_EQ(check->returnCode, leaderboard::kNameTaken);
  // The name checks sent by a could be answered by now, but the upload in front of them cannot,
  // and the first answer on a connection holds up the rest.
  EXPECT_FALSE(a.ReadFrame(300ms)) << "answered before its write was in the file";
  other->Rollback();
  // The check of 甲 finds it owned by the other token, while 丙 is free. Any answer that overtook
  // another would show as a wrong operation code at its place.
  const struct {
    std::int16_t op, rc;
  } expected[] = {{leaderboard::kOpUpload, leaderboard::kOk},
                  {leaderboard::kOpNameCheck, leaderboard::kNameTaken},
                  {leaderboard::kOpUpload, leaderboard::kOk},
                  {leaderboard::kOpNameCheck, leaderboard::kOk}};
  std::optional<net::Frame> f, lastUpload;
  for (const auto& e : expected) {
    f = a.ReadFrame(10000ms);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code, e.op);
    EXPECT_EQ(f->returnCode, e.rc);
    if (f->code == leaderboard::kOpUpload) lastUpload = f;
  }
  EXPECT_EQ(NamesOf(RankingOf(*lastUpload)), (std::vector<std::string>{"甲", "乙"}));

  // Held past the store's wait for the lock: the write fails and so does its answer.
  other->Begin();
  ASSERT_TRUE(a.Send(Joined({UploadFrame("甲|7|10|1", kTokenA), UploadFrame("丁|3|3|0", kTokenB)})));
  for (int i = 0; i < 2; ++i) {
    f = a.ReadFrame(30000ms);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->returnCode, leaderboard::kServerError) << "upload " << i;
  }
  other->Rollback();
  // This upload repeats what is stored and so serves to read the board. 甲 is at 6, not 7, and 丁 is
  // absent: the failed write left no trace in memory either.
  ASSERT_TRUE(a.Send(UploadFrame("乙|2|2|0", kTokenB)));
  f = a.ReadFrame();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->returnCode, leaderboard::kOk);
  const nlohmann::json rows = RankingOf(*f);
  EXPECT_EQ(NamesOf(rows), (std::vector<std::string>{"甲", "乙"}));
  EXPECT_EQ(rows[0]["level"], 6);
  other.reset();
  EXPECT_EQ(lb::OpenSqliteStore((dir.path() / "leaderboard.db").string())->LoadAll().size(), 2u);
}

// A stop coming while answers wait for their commit: once it is in the file, every connection
// gets the answers to what the server had read, in the order sent, before it is closed, and
// exactly the uploads it got an answer for are in the file.
TEST(LeaderboardServer, AStopAmidAnswersClosesEachConnectionAfterItsLastAnswer) {
  QuietLog quiet;
  TempDir dir;
  constexpr int kConnections = 8;
  constexpr int kEach = 4;
  auto name = [](int c, int i) { return "卒" + std::to_string(c) + "-" + std::to_string(i); };
  std::set<std::string> answered;
  {
    lb::ServerSettings settings;
    // All 32 names come from one address, so the allowance for new names is raised to exactly that
    // number.
    settings.net.limits.newNamesPerHour = kConnections * kEach;
    RunningServer server(dir.str(), settings);
    std::vector<std::unique_ptr<RawClient>> clients;
    auto token = [](int c) { return std::string(32, static_cast<char>('c' + c)); };
    for (int c = 0; c < kConnections; ++c) {
      clients.push_back(std::make_unique<RawClient>(server.port()));
      // The first upload of each connection is answered before the lock is taken. This makes sure
      // that the server holds all eight connections before the part that matters begins.
      ASSERT_TRUE(clients.back()->Send(UploadFrame(name(c, 0) + "|1|1|0", token(c))));
      ASSERT_TRUE(clients.back()->ReadFrame());
      answered.insert(name(c, 0));
    }
    auto other = lb::OpenSqliteStore((dir.path() / "leaderboard.db").string());
    other->Begin();  // takes the write lock: the uploads below wait in the writer
    for (int c = 0; c < kConnections; ++c)
      ASSERT_TRUE(clients[c]->Send(Joined({UploadFrame(name(c, 1) + "|1|2|0", token(c)),
                                           UploadFrame(name(c, 2) + "|1|3|0", token(c)),
                                           UploadFrame(name(c, 3) + "|1|4|0", token(c))})));
    // The pause gives the server time to read all the uploads, so that Stop finds them waiting for
    // their commit and not still unread.
    std::this_thread::sleep_for(200ms);
    // Stop runs on the thread that must later release the lock, so it has to return without
    // waiting for the uploads. The waiting is done by Join, when the server is destroyed.
    server.host.Stop();
    std::this_thread::sleep_for(100ms);
    other->Rollback();
    for (int c = 0; c < kConnections; ++c) {
      SCOPED_TRACE(c);
      // Upload 0 was answered earlier, so the count starts at 1. Three answers bring it to kEach,
      // and the loop ends when no further frame comes because the server has closed the
      // connection.
      int i = 1;
      while (const std::optional<net::Frame> f = clients[c]->ReadFrame(10000ms)) {
        ASSERT_LT(i, kEach) << "more answers than uploads";
        EXPECT_EQ(f->returnCode, leaderboard::kOk);
        // Its own upload is on the board it shows.
        const std::vector<std::string> names = NamesOf(RankingOf(*f));
        EXPECT_NE(std::find(names.begin(), names.end(), name(c, i)), names.end());
        answered.insert(name(c, i++));
      }
      EXPECT_EQ(i, kEach) << "the server read these uploads long before the stop";
      EXPECT_TRUE(clients[c]->ClosedByPeer(100ms));
    }
  }
  std::set<std::string> stored;
  for (const lb::StoredPlayer& p : lb::OpenSqliteStore((dir.path() / "leaderboard.db").string())->LoadAll())
    stored.insert(p.name);
  // Equal sets mean two things: no answered upload is missing from the file, and none is in it
  // that went without an answer.
  EXPECT_EQ(stored, answered);
}

// Uploads stream in on several connections with several in flight on each, new names among
// them, and the server is killed (SIGKILL, nothing finished on the way out) right after an
// answer; every other time while another program holds the file locked, so that the uploads
// in flight cannot be in it. Every upload answered before the kill is in the file.
TEST(LeaderboardServer, AKilledServerLosesNoAnsweredUpload) {
  QuietLog quiet;
  TempDir dir;
  const std::string path = (dir.path() / "leaderboard.db").string();
  constexpr int kConnections = 4;
  constexpr int kInFlight = 4;
  // The map lives across the rounds, so after each kill the names of the earlier rounds are
  // checked again as well.
  std::map<std::string, int> answered;  // the highest floor answered, by name
  for (int round = 0; round < 4; ++round) {
    const bool locked = round % 2 == 1;
    SCOPED_TRACE(testing::Message() << "round " << round << (locked ? ", the file locked" : ""));
    // The server runs in a process of its own, so it can be killed without ending the test. Its
    // port comes back through ready, and 0 would mean that it did not start.
    looptest::ChildServer child([&](const auto& ready) {
      lb::ServerSettings settings;
      // The stream of uploads goes far beyond an ordinary request rate, which would otherwise get
      // the connections closed.
      settings.net.limits.requestsPerSecond = 1e6;
      RunningServer server(dir.str(), settings);
      ready(server.port());
    });
    ASSERT_NE(child.port(), 0);
    std::vector<std::unique_ptr<RawClient>> clients;
    std::vector<std::deque<int>> sent(kConnections);  // floors in flight, oldest first
    std::vector<int> next(kConnections, 1);
    // A name of each connection's own, climbing one floor an upload.
    auto name = [&](int c) { return "将" + std::to_string(round) + "-" + std::to_string(c); };
    auto send = [&](int c) {
      // The floor is noted before the upload goes out. Answers come in the order sent, so the
      // front of the queue is the floor that the next answer stands for.
      sent[c].push_back(next[c]);
      return clients[c]->Send(
          UploadFrame(name(c) + "|1|" + std::to_string(next[c]++) + "|0", std::string(32, static_cast<char>('k' + c))));
    };
    // Reads answers round the connections, sending another upload for each; false when one
    // did not come within the time.
    auto pump = [&](int answers, std::chrono::milliseconds wait) {
      for (int i = 0; i < answers; ++i) {
        const int c = i % kConnections;
        const std::optional<net::Frame> f = clients[c]->ReadFrame(wait);
        if (!f) return false;
        EXPECT_EQ(f->returnCode, leaderboard::kOk);
        int& best = answered[name(c)];
        // Only floors with an answer in hand are noted here. Those still in the queue may or may
        // not be in the file, and the test makes no demand on them.
        best = std::max(best, sent[c].front());
        sent[c].pop_front();
        // Sending one upload for each answer keeps four in flight on every connection, so a kill
        // comes in the middle of work.
        if (!send(c)) return false;
      }
      return true;
    };
    for (int c = 0; c < kConnections; ++c) {
      clients.push_back(std::make_unique<RawClient>(child.port()));
      for (int i = 0; i < kInFlight; ++i) ASSERT_TRUE(send(c));
    }
    // A hundred answers taken in turn from four connections are 25 each, enough to have written
    // floors 1 to 25 for every name before the round takes its course.
    ASSERT_TRUE(pump(100, 10000ms));
    std::unique_ptr<lb::RankingStore> other;
    if (locked) {
      other = lb::OpenSqliteStore(path);
      other->Begin();
      // Answers already on their way when the lock was taken may still be read and counted. After
      // them nothing can come, and the first wait of 300 ms without an answer ends the pump.
      EXPECT_FALSE(pump(100, 300ms)) << "answers went on while nothing could be written";
    } else {
      ASSERT_TRUE(pump(100, 10000ms));
    }
    ASSERT_TRUE(child.Kill());
    // The test's own lock has to be gone before the file is opened and read again.
    if (other) other->Rollback();
    std::map<std::string, int> stored;
    for (const lb::StoredPlayer& p : lb::OpenSqliteStore(path)->LoadAll()) stored[p.name] = p.floor;
    for (const auto& [who, floor] : answered) {
      ASSERT_TRUE(stored.count(who)) << who;
      // The stored floor may be higher than the answered one, since an upload can be written just
      // before the kill without its answer being read. It must not be lower.
      EXPECT_GE(stored[who], floor) << who;
    }
  }
}

// --- cloud copies of saves -------------------------------------------------------------------

namespace {

net::Frame CallOn(RawClient& c, std::int16_t op, net::ParameterMap p) {
  // The client id is added here so that the callers need not give it. When no answer comes in
  // time, the caller gets a default Frame instead of an exception.
  p.emplace(account::kParamClientId, std::string("legions"));
  c.Send(net::Encode(net::MakeRequest(op, std::move(p))));
  std::optional<net::Frame> f = c.ReadFrame(20000ms);
  return f ? *f : net::Frame{};
}

net::ParameterMap CloudPutParams(const std::string& token, std::int64_t version, std::size_t bytes, int level = 12) {
  net::Blob save;
  // Every byte of the copy is the version number's low byte, so the content tells which copy came
  // back. The last digit of the date follows the version too: version 1 gives "20:00:01".
  save.data.assign(bytes, static_cast<std::uint8_t>(version));
  net::ParameterMap p;
  // An empty token leaves the parameter out altogether, which is how the case without a sign-in is
  // made.
  if (!token.empty()) p.emplace(account::kParamToken, token);
  p.emplace(account::kParamSave, std::move(save));
  p.emplace(account::kParamSaveVersion, version);
  p.emplace(account::kParamSaveDate, std::string("2026-12-25 20:00:0") + std::to_string(version % 10));
  p.emplace(account::kParamTeamLevel, std::int32_t{level});
  return p;
}

}  // namespace

// A signed-in player keeps a copy of the save on the server: the newest and the one before
// it, each newer than the last, within the size limit, and only with a valid sign-in. A copy
// larger than an ordinary frame gets through; other requests that large still do not.
TEST(CloudSave, KeepsTheNewestAndTheOneBeforeItForASignedInPlayer) {
  QuietLog quiet;
  TempDir dir;
  lb::ServerSettings settings;
  settings.accounts.hashOps = 1;
  settings.accounts.hashMemoryKib = 8;
  settings.accounts.cloudSaveBytes = 16 * 1024;
  RunningServer server(dir.str(), settings);
  RawClient c(server.port());
  c.Send(RegisterFrame(server.host, "zhaoyun"));
  const std::optional<net::Frame> made = c.ReadFrame(20000ms);
  ASSERT_TRUE(made && made->returnCode == account::kOk);
  const std::string token = *net::TextAt(made->parameters, account::kParamToken);
  // A response without a version gives -1, which no stored copy can have, as versions start at 1.
  // A version of another type makes std::get throw.
  auto version = [](const net::Frame& f) {
    auto it = f.parameters.find(account::kParamSaveVersion);
    return it == f.parameters.end() ? std::int64_t{-1} : std::get<std::int64_t>(it->second);
  };
  auto get = [&](bool backup) {
    net::ParameterMap p{{account::kParamToken, token}};
    if (backup) p.emplace(account::kParamBackup, true);
    return CallOn(c, account::kOpCloudGet, std::move(p));
  };

  EXPECT_EQ(get(false).returnCode, account::kNoCloudSave);
  // A missing token and a made-up one get the same answer, and neither leaves a copy behind:
  // version 1 is still accepted next.
  EXPECT_EQ(CallOn(c, account::kOpCloudPut, CloudPutParams("", 1, 100)).returnCode, account::kInvalidToken);
  EXPECT_EQ(CallOn(c, account::kOpCloudPut, CloudPutParams("not-a-token", 1, 100)).returnCode, account::kInvalidToken);

  const net::Frame first = CallOn(c, account::kOpCloudPut, CloudPutParams(token, 1, 10000, 7));
  ASSERT_EQ(first.returnCode, account::kOk) << "larger than the 4096-byte frame limit, within the copy's";
  EXPECT_EQ(version(first), 1);
  const net::Frame got = get(false);
  ASSERT_EQ(got.returnCode, account::kOk);
  EXPECT_EQ(version(got), 1);
  EXPECT_EQ(std::get<net::Blob>(got.parameters.at(account::kParamSave)).data, net::Bytes(10000, 1));
  EXPECT_EQ(*net::TextAt(got.parameters, account::kParamSaveDate), "2026-12-25 20:00:01");
  EXPECT_EQ(std::get<std::int32_t>(got.parameters.at(account::kParamTeamLevel)), 7);
  EXPECT_EQ(get(true).returnCode, account::kNoCloudSave) << "no backup before a second copy";

  // The cases run in this order and build on each other, starting with version 1 stored. A copy
  // that is not newer is answered with the version the server holds, so the client can see what it
  // is up against. The other refusals carry no version.
  struct Case {
    std::int64_t version;
    std::size_t bytes;
    std::int16_t rc;
    std::int64_t answered;
  } cases[] = {
      {1, 100, account::kSaveNotNewer, 1},   // the same version again
      {0, 100, account::kBadRequest, -1},    // versions start at 1
      {2, 16 * 1024 + 1, account::kSaveTooLarge, -1},
      {2, 0, account::kBadRequest, -1},
      {2, 200, account::kOk, 2},
      {2, 200, account::kSaveNotNewer, 2},
      {3, 300, account::kOk, 3},
      {2, 400, account::kSaveNotNewer, 3},   // an older one never replaces a newer
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "version " << k.version << ", " << k.bytes << " bytes");
    const net::Frame f = CallOn(c, account::kOpCloudPut, CloudPutParams(token, k.version, k.bytes));
    EXPECT_EQ(f.returnCode, k.rc);
    EXPECT_EQ(version(f), k.answered);
  }
  EXPECT_EQ(version(get(false)), 3);
  const net::Frame backup = get(true);
  // Version 3 pushed version 2 into the backup. The 200 bytes show that the refused copies, among
  // them version 2 with 400 bytes, did not take its place.
  EXPECT_EQ(version(backup), 2) << "the copy before the newest is kept";
  EXPECT_EQ(std::get<net::Blob>(backup.parameters.at(account::kParamSave)).data.size(), 200u);

  // Only the cloud copy may exceed the frame limit.
  RawClient other(server.port());
  ASSERT_TRUE(other.Send(UploadFrame(std::string(10000, 'x') + "|1|1|0", kTokenA)));
  EXPECT_FALSE(other.ReadFrame(3000ms)) << "an upload that large closes its connection";
}

// An acknowledged copy is committed before the answer: a server killed (SIGKILL, nothing
// flushed on the way out) right after it answered still has it in its file.
TEST(CloudSave, AnAcknowledgedCopySurvivesTheServerBeingKilled) {
  QuietLog quiet;
  TempDir dir;
  looptest::ChildServer child([&](const auto& ready) {
    lb::ServerSettings settings;
    settings.accounts.hashOps = 1;
    settings.accounts.hashMemoryKib = 8;
    RunningServer server(dir.str(), settings);
    ready(server.port());
  });
  const int port = child.port();
  ASSERT_NE(port, 0);
  // The store files the copies under this id and not under the player's name, so it has to be kept
  // for reading the file after the kill.
  std::string unionid;
  {
    RawClient c(port);
    net::ParameterMap p;
    p.emplace(account::kParamName, std::string("machao"));
    p.emplace(account::kParamBirthDate, std::string("1980-01-01"));
    // The child's key is in its file; the password is sealed to it.
    std::ifstream keyFile(dir.path() / "accounts.db.key", std::ios::binary);
    std::string key((std::istreambuf_iterator<char>(keyFile)), std::istreambuf_iterator<char>());
    // The size is checked first, because substr(32) below would throw on a file shorter than 32
    // bytes. The second half is the public part that Seal needs. RegisterFrame asks the host for
    // it, which is not possible here as the host lives in another process.
    ASSERT_EQ(key.size(), 64u);
    p.emplace(account::kParamPassword, AccountClient::Seal("password1", key.substr(32)));
    const net::Frame made = CallOn(c, account::kOpRegister, std::move(p));
    ASSERT_EQ(made.returnCode, account::kOk);
    const std::string token = *net::TextAt(made.parameters, account::kParamToken);
    unionid = nlohmann::json::parse(*net::TextAt(made.parameters, account::kParamProfile)).at("unionid");
    // The first copy may start at any version from 1, here 5. Two copies are sent so that both the
    // newest and the backup can be looked for afterwards.
    ASSERT_EQ(CallOn(c, account::kOpCloudPut, CloudPutParams(token, 5, 500)).returnCode, account::kOk);
    ASSERT_EQ(CallOn(c, account::kOpCloudPut, CloudPutParams(token, 6, 600)).returnCode, account::kOk);
  }
  // The kill comes after both answers were received, so there is no doubt that both copies were
  // acknowledged. The file is opened only once the server is gone.
  ASSERT_TRUE(child.Kill());
  std::unique_ptr<lb::AccountStore> store = lb::OpenSqliteAccountStore((dir.path() / "accounts.db").string(), {});
  const std::optional<lb::CloudSave> newest = store->GetCloudSave(unionid, false);
  const std::optional<lb::CloudSave> backup = store->GetCloudSave(unionid, true);
  ASSERT_TRUE(newest && backup);
  EXPECT_EQ(newest->version, 6);
  EXPECT_EQ(newest->save.size(), 600u);
  EXPECT_EQ(backup->version, 5);
}
