// The save store and the preference store on real SQLite files.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <regex>

#include "platform/core/Log.h"
#include "platform/store/PrefStore.h"
#include "platform/store/SaveStore.h"
#include "platform/store/SaveWriter.h"
#include "platform/store/StoreTesting.h"
#include "support/OrdinaryUser.h"
#include "support/TempDir.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Each value differs, so one stored under the wrong key shows up. "listVip" comes last, which is
// why several tests read it back to see that the whole batch arrived.
const Entries kSix = {{"listPlayer", "[1]"}, {"listInventory", "[2]"}, {"listTeam", "[3]"},
                      {"list军团", "[4]"},   {"list布阵", "[5]"},      {"listVip", "[6]"}};

// Entries of the directory that are quarantined copies of `name`.
std::vector<std::string> Quarantined(const TempDir& dir, const std::string& name) {
  // rfind with position 0 matches only at the start of a name. The "-wal" file beside a moved copy
  // shares the prefix and is returned too, so a caller that takes the first entry as the database
  // relies on the order of List().
  std::vector<std::string> out;
  for (const auto& f : dir.List())
    if (f.rfind(name + ".damaged-", 0) == 0) out.push_back(f);
  return out;
}

bool LogMentions(const std::string& fragment) {
  // Searches everything still in the history, so a test must clear it first or a message from an
  // earlier case would satisfy the check.
  for (const auto& line : Log::History())
    if (line.find(fragment) != std::string::npos) return true;
  return false;
}

// A valid store file of several pages, closed (so its write-ahead log is folded in).
void WriteBigStore(const std::string& path) {
  auto s = SaveStore::Open(path);
  Entries many;
  // 40 values of 3000 bytes make about 120,000 bytes, so cutting the file to half is sure to lose
  // stored data.
  for (int i = 0; i < 40; ++i) many.emplace_back("key" + std::to_string(i), std::string(3000, char('a' + i % 26)));
  ASSERT_TRUE(s->WriteAll(many));
}

TEST(SaveStoreTest, KeepsValuesAcrossReopening) {
  TempDir dir;
  {
    auto s = SaveStore::Open(dir.File("save.db"));
    EXPECT_FALSE(s->HasKey("listPlayer"));
    EXPECT_EQ(s->Get("listPlayer"), std::nullopt);
    ASSERT_TRUE(s->WriteAll(kSix));
    // Names one key only: WriteAll has to replace that value and leave the other five as they
    // were, as the checks after reopening show.
    ASSERT_TRUE(s->WriteAll({{"listTeam", "[\"武将\"]"}}));
  }
  auto s = SaveStore::Open(dir.File("save.db"));
  EXPECT_EQ(s->Path(), dir.File("save.db"));
  EXPECT_TRUE(s->HasKey("listVip"));
  EXPECT_EQ(s->Get("listPlayer"), "[1]");
  EXPECT_EQ(s->Get("listTeam"), "[\"武将\"]");
  EXPECT_EQ(s->Get("listVip"), "[6]");
  // Keys are told apart by case.
  EXPECT_FALSE(s->HasKey("listplayer"));
  EXPECT_TRUE(Quarantined(dir, "save.db").empty());
}

// A save interrupted by the process dying between its first keys and the commit.
TEST(SaveStoreTest, ProcessKilledHalfWayThroughASaveLeavesThePreviousSave) {
  TempDir dir;
  const std::string path = dir.File("save.db");
  // The store is a temporary and closes at the end of this statement, so no open SQLite connection
  // is carried across the fork below.
  ASSERT_TRUE(SaveStore::Open(path)->WriteAll(kSix));

  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    auto s = SaveStore::Open(path);
    // Set in the child only, so the parent's later saves run without the hook. At the third of six
    // keys the save is half done, and SIGKILL lets no destructor or rollback run.
    store::testing::SetAfterKeyWritten([](std::size_t written) {
      if (written == 3) raise(SIGKILL);
    });
    Entries newer;
    for (const auto& [k, v] : kSix) newer.emplace_back(k, "[\"newer\"]");
    s->WriteAll(newer);
    // _exit rather than a return, because a returning child would go on to run the remaining tests
    // as a second copy of the program.
    _exit(0);  // only reached if the kill did not happen
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed mid-save";

  auto s = SaveStore::Open(path);
  // All six old values must be back, including the three the child had already overwritten inside
  // its unfinished transaction. What the dead process left beside the file must not count as
  // damage either.
  for (const auto& [k, v] : kSix) EXPECT_EQ(s->Get(k), v) << k;
  EXPECT_TRUE(Quarantined(dir, "save.db").empty());
  ASSERT_TRUE(s->WriteAll({{"listPlayer", "[7]"}}));
  EXPECT_EQ(s->Get("listPlayer"), "[7]");
}

TEST(SaveStoreTest, DamagedFileIsMovedAsideUnchangedAndAFreshStoreStarts) {
  // The fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string noise(8192, '\0');
  for (char& c : noise) c = static_cast<char>(rng());

  struct Case {
    const char* what;
    std::function<void(const std::string& path)> damage;
    bool withWal;
  };
  const Case cases[] = {
      {"random bytes, with a log beside it",
       [&](const std::string& p) {
         TempDir::WriteBytes(p, noise);
         TempDir::WriteBytes(p + "-wal", noise.substr(0, 1000));
       },
       true},
      {"a text file", [](const std::string& p) { TempDir::WriteBytes(p, "this is the player's diary, not a save\n"); },
       false},
      {"truncated to its header",
       [](const std::string& p) {
         WriteBigStore(p);
         // 60 bytes is less than SQLite's 100-byte file header, so not even the header is whole.
         std::filesystem::resize_file(p, 60);
       },
       false},
      {"truncated to half",
       [](const std::string& p) {
         WriteBigStore(p);
         // Here the header survives and still looks valid. Only the missing pages give the damage
         // away, so a check of the first bytes alone would not pass this case.
         std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.File("save.db");
    c.damage(path);
    // Read before Open, since opening moves the file away; the quarantined copy is compared with
    // these bytes.
    const std::string before = TempDir::ReadBytes(path);
    Log::ClearHistory();

    auto s = SaveStore::Open(path);
    // "key0" was in the file in both truncated cases, so finding it would mean that the fresh
    // store had taken over old content.
    EXPECT_FALSE(s->HasKey("key0"));
    ASSERT_TRUE(s->WriteAll(kSix));
    EXPECT_EQ(s->Get("listVip"), "[6]");

    auto moved = Quarantined(dir, "save.db");
    ASSERT_FALSE(moved.empty());
    EXPECT_TRUE(std::regex_match(moved[0], std::regex(R"(save\.db\.damaged-\d{8}-\d{6})"))) << moved[0];
    EXPECT_EQ(TempDir::ReadBytes(dir.File(moved[0])), before);
    if (c.withWal) {
      // SQLite finds a log by the database's name plus "-wal", so the log has to move under the
      // copy's new name to stay paired with it.
      EXPECT_EQ(TempDir::ReadBytes(dir.File(moved[0] + "-wal")), noise.substr(0, 1000));
    }
    EXPECT_TRUE(LogMentions("damaged"));
  }
}

TEST(SaveStoreTest, QuarantineOnRequestKeepsEveryEarlierCopy) {
  TempDir dir;
  auto s = SaveStore::Open(dir.File("save.db"));
  ASSERT_TRUE(s->WriteAll({{"listTeam", "first"}}));
  // Called on an open store: the same object must carry on with an empty file, without being
  // reopened by the caller.
  s->QuarantineDamaged("listTeam does not parse");
  EXPECT_FALSE(s->HasKey("listTeam"));
  ASSERT_TRUE(s->WriteAll({{"listTeam", "second"}}));
  s->QuarantineDamaged("listTeam does not parse again");

  // Two quarantines within the same second must not overwrite each other.
  auto moved = Quarantined(dir, "save.db");
  ASSERT_EQ(moved.size(), 2u);
  std::vector<std::string> values;
  // Opens each copy as a store of its own. The "?" makes a copy without the key fail the
  // comparison, and the sort makes the order of the file names irrelevant.
  for (const auto& m : moved) values.push_back(SaveStore::Open(dir.File(m))->Get("listTeam").value_or("?"));
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(s->HasKey("listTeam"));
  EXPECT_TRUE(s->WriteAll({{"listTeam", "third"}}));
}

// A table holding the right columns in the wrong shape would pass a query that only names
// them, and then never give back what was written (a second row per key without the key).
TEST(SaveStoreTest, ATableOfAnotherShapeIsMovedAsideLikeADamagedFile) {
  // Each shape differs from the expected table in one respect, so every property needs its own
  // check to be noticed.
  const char* const shapes[] = {
      "CREATE TABLE save (key TEXT NOT NULL, value TEXT NOT NULL)",                  // no primary key
      "CREATE TABLE save (key TEXT PRIMARY KEY NOT NULL, value TEXT)",               // value may be NULL
      "CREATE TABLE save (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL, n INT)",  // a column more
      "CREATE TABLE save (key BLOB PRIMARY KEY NOT NULL, value TEXT NOT NULL)",      // another type
  };
  for (const char* shape : shapes) {
    SCOPED_TRACE(shape);
    TempDir dir;
    const std::string path = dir.File("save.db");
    {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, shape, nullptr, nullptr, nullptr), SQLITE_OK);
      // Naming the columns lets the same insert work for all four shapes. The row is what HasKey
      // would find below if the table were accepted.
      ASSERT_EQ(sqlite3_exec(db, "INSERT INTO save (key, value) VALUES ('listTeam', '[1]')", nullptr, nullptr, nullptr),
                SQLITE_OK);
      sqlite3_close(db);
    }
    auto s = SaveStore::Open(path);
    auto moved = Quarantined(dir, "save.db");
    ASSERT_EQ(moved.size(), 1u);
    // MovedAside gives full paths while Quarantined gives bare names, hence dir.File here.
    EXPECT_EQ(s->MovedAside(), std::vector<std::string>{dir.File(moved[0])});
    EXPECT_FALSE(s->HasKey("listTeam"));
    ASSERT_TRUE(s->WriteAll(kSix));
    // The repeated save must replace the rows: in a table without a primary key it could add a
    // second row for each key.
    ASSERT_TRUE(s->WriteAll(kSix));
    EXPECT_EQ(SaveStore::Open(path)->Get("listVip"), "[6]");
  }
  // The shape the game makes itself passes, of course.
  TempDir dir;
  ASSERT_TRUE(SaveStore::Open(dir.File("save.db"))->WriteAll(kSix));
  EXPECT_EQ(SaveStore::Open(dir.File("save.db"))->MovedAside(), std::vector<std::string>{});
}

TEST(SaveStoreTest, AFolderThatCannotBeWrittenStillLoadsAndTheNextSavePointWritesOnceItCan) {
  TempDir dir;
  const std::string data = dir.File("data");
  // Root ignores permission bits, so the body runs in a child without it. Only the exit code comes
  // back, so each check returns its own number instead of using EXPECT.
  int code = InChildWithoutRoot(dir, [&] {
    std::filesystem::create_directory(data);
    const std::string path = data + "/save.db";
    if (!SaveStore::Open(path)->WriteAll(kSix)) return 1;
    auto prefs = PrefStore::Open(data + "/prefs.db");
    prefs->SetString("Name", "曹操");
    prefs->Flush();
    // Closes the store before the permissions change, so that the stores opened later meet the
    // read-only files afresh.
    prefs.reset();
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    std::filesystem::permissions(data + "/prefs.db", std::filesystem::perms::owner_read);
    // Without write permission on the folder, no log can be created and no file renamed, so both
    // the save and a quarantine are blocked.
    std::filesystem::permissions(data, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

    auto s = SaveStore::Open(path);
    auto p = PrefStore::Open(data + "/prefs.db");
    if (s->Get("listVip") != "[6]") return 2;  // what the file holds loads
    // A file that is merely read-only must not be taken for a damaged one and moved aside.
    if (s->Writable() || !s->MovedAside().empty()) return 3;
    if (s->WriteAll({{"listVip", "[7]"}})) return 4;  // and a save says it failed
    if (p->GetString("Name") != "曹操" || p->Writable()) return 5;
    p->SetString("Name", "刘备");
    p->Flush();

    std::filesystem::permissions(data, std::filesystem::perms::owner_all);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::permissions(data + "/prefs.db",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The same store object is used, not a new one. WriteAll stands first in the condition because
    // Writable is expected to be true again after a save has got through.
    if (!s->WriteAll({{"listVip", "[7]"}}) || !s->Writable()) return 6;  // the next save point gets through
    if (SaveStore::Open(path)->Get("listVip") != "[7]") return 7;
    // The name is set again before this flush, so check 8 does not tell whether the value from the
    // failed flush was kept for a retry.
    p->SetString("Name", "刘备");
    p->Flush();
    if (!p->Writable() || PrefStore::Open(data + "/prefs.db")->GetString("Name") != "刘备") return 8;
    return 0;
  });
  EXPECT_EQ(code, 0) << "the check that returned this code failed";
}

TEST(SaveWriterTest, WritesOnItsThreadAndTheNewestSaveWins) {
  TempDir dir;
  auto s = SaveStore::Open(dir.File("save.db"));
  std::size_t commits = 0;
  // Counts saves, not keys: the hook adds 1 when a save's first key is written, and each save here
  // has one key.
  store::testing::SetAfterKeyWritten([&](std::size_t n) { commits += n == 1; });
  {
    SaveWriter writer(*s);
    // With nothing submitted yet, the last write counts as successful.
    EXPECT_TRUE(writer.LastWritten());
    for (int i = 0; i < 50; ++i) writer.Submit({{"listPlayer", std::to_string(i)}});
    EXPECT_TRUE(writer.Wait());
    // Finished also counts the saves that were replaced before being written, so it reaches 50
    // even when fewer commits took place.
    EXPECT_EQ(writer.Finished(), 50u);
    // Saves queued while one was being written were replaced by the newest.
    EXPECT_LE(commits, 50u);
    EXPECT_EQ(s->Get("listPlayer"), "49");
    writer.Submit({{"listPlayer", "last"}});
  }  // the writer finishes what is pending before it stops
  // The hook refers to the local counter and is called from the writer's thread, so it is removed
  // only after the writer has stopped and before the counter goes away.
  store::testing::SetAfterKeyWritten({});
  EXPECT_EQ(SaveStore::Open(dir.File("save.db"))->Get("listPlayer"), "last");

  // Open still returns a store when the folder is missing; the failure shows in the result of the
  // save, which the writer must pass on from its thread.
  auto broken = SaveStore::Open(dir.File("no-such-dir/save.db"));
  SaveWriter writer(*broken);
  writer.Submit(kSix);
  EXPECT_FALSE(writer.Wait());
  EXPECT_FALSE(writer.LastWritten());
}

TEST(SaveStoreTest, FileThatCannotBeCreatedReportsFailedSaves) {
  TempDir dir;
  auto s = SaveStore::Open(dir.File("no-such-dir/save.db"));
  EXPECT_EQ(s->Get("listPlayer"), std::nullopt);
  EXPECT_FALSE(s->WriteAll(kSix));
}

// --- preference store ---------------------------------------------------------------------

std::uint32_t Bits(float f) {
  // Comparing bits tells -0.0 from 0.0, which == treats as equal.
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

TEST(PrefStoreTest, ValuesKeepTheirTypeAndReadBackExactly) {
  // "07" must stay text, as a trip through a number would lose the zero. An empty string must stay
  // distinct from an absent key, which would read back as "default".
  const std::vector<std::pair<std::string, std::string>> texts = {{"Name", "赵云"}, {"empty", ""}, {"day", "07"}};
  const std::vector<std::pair<std::string, int>> ints = {
      {"reward次数", 3}, {"zero", 0}, {"neg", -1}, {"min", INT_MIN}, {"max", INT_MAX}};
  const std::vector<std::pair<std::string, float>> floats = {
      {"audio", 0.1f}, {"tiny", 1e-38f}, {"huge", 3.4e38f}, {"denormal", FLT_TRUE_MIN},
      {"negzero", -0.0f}, {"third", 1.0f / 3.0f}, {"whole", 1.0f}};

  TempDir dir;
  {
    auto p = PrefStore::Open(dir.File("prefs.db"));
    for (const auto& [k, v] : texts) p->SetString(k, v);
    for (const auto& [k, v] : ints) p->SetInt(k, v);
    for (const auto& [k, v] : floats) p->SetFloat(k, v);
    p->Flush();
  }
  auto p = PrefStore::Open(dir.File("prefs.db"));
  for (const auto& [k, v] : texts) {
    EXPECT_TRUE(p->HasKey(k)) << k;
    EXPECT_EQ(p->GetString(k, "default"), v) << k;
  }
  for (const auto& [k, v] : ints) EXPECT_EQ(p->GetInt(k, 42), v) << k;
  for (const auto& [k, v] : floats) EXPECT_EQ(Bits(p->GetFloat(k, 42.0f)), Bits(v)) << k;

  EXPECT_EQ(p->GetJson("Name"), "\"赵云\"");
  EXPECT_EQ(p->GetJson("min"), "-2147483648");
  // The float nearest 0.1 is really about 0.100000001, yet the text is the short form. A whole
  // float keeps its ".0", so it still reads as a float and not as an int.
  EXPECT_EQ(p->GetJson("audio"), "0.1");
  EXPECT_EQ(p->GetJson("whole"), "1.0");
  EXPECT_EQ(p->GetJson("absent"), std::nullopt);
}

TEST(PrefStoreTest, ReadingAsAnotherTypeOrAnAbsentKeyGivesTheDefault) {
  TempDir dir;
  auto p = PrefStore::Open(dir.File("prefs.db"));
  p->SetString("text", "5");
  p->SetInt("int", 5);
  p->SetFloat("float", 5.0f);
  // Nothing is converted between types: the text "5" does not parse to 5, nor does the int 5 widen
  // to 5.0f. The default of -7 cannot be mistaken for either the stored value or zero.
  EXPECT_EQ(p->GetInt("text", -7), -7);
  EXPECT_EQ(p->GetFloat("text", -7.0f), -7.0f);
  EXPECT_EQ(p->GetString("int", "d"), "d");
  EXPECT_EQ(p->GetFloat("int", -7.0f), -7.0f);
  EXPECT_EQ(p->GetInt("float", -7), -7);
  EXPECT_EQ(p->GetString("absent", "d"), "d");
  EXPECT_EQ(p->GetInt("absent", -7), -7);
  EXPECT_FALSE(p->HasKey("absent"));
  // Writing a key again with another type replaces it.
  p->SetFloat("text", 0.5f);
  EXPECT_EQ(p->GetFloat("text", 0), 0.5f);
  EXPECT_EQ(p->GetString("text", "d"), "d");
}

TEST(PrefStoreTest, DeletingOneKeyOrAllKeys) {
  TempDir dir;
  {
    auto p = PrefStore::Open(dir.File("prefs.db"));
    p->SetString("Name", "关羽");
    p->SetString("新手引导", "新手引导");
    p->SetFloat("audio", 0.25f);
    p->Flush();
    // The key is already in the file from the flush above, so the deletion has to reach the file
    // and not just drop a pending write. It shows in this store at once, before the next flush.
    p->DeleteKey("新手引导");
    EXPECT_FALSE(p->HasKey("新手引导"));
    EXPECT_TRUE(p->HasKey("Name"));
    p->Flush();
  }
  auto p = PrefStore::Open(dir.File("prefs.db"));
  EXPECT_FALSE(p->HasKey("新手引导"));
  EXPECT_EQ(p->GetString("Name"), "关羽");
  p->DeleteAll();
  p->Flush();
  EXPECT_FALSE(p->HasKey("Name"));
  EXPECT_FALSE(p->HasKey("audio"));
  p->SetInt("after", 1);  // the store stays usable
  EXPECT_EQ(p->GetInt("after"), 1);
}

TEST(PrefStoreTest, WritesReachTheFileAtFlushAndWhenClosed) {
  TempDir dir;
  const std::string path = dir.File("prefs.db");
  auto writer = PrefStore::Open(path);
  // Opened before anything is written, so the reader must pick up later flushes without being
  // reopened.
  auto reader = PrefStore::Open(path);
  writer->SetString("day", "21");
  EXPECT_EQ(writer->GetString("day"), "21");
  EXPECT_FALSE(reader->HasKey("day"));
  writer->Flush();
  EXPECT_EQ(reader->GetString("day"), "21");

  writer->SetInt("reward次数", 2);
  // Destroying the store writes what is pending, with no explicit Flush.
  writer.reset();
  EXPECT_EQ(reader->GetInt("reward次数"), 2);
}

TEST(PrefStoreTest, UnflushedWritesOfAKilledProcessAreLost) {
  TempDir dir;
  const std::string path = dir.File("prefs.db");
  {
    auto p = PrefStore::Open(path);
    p->SetInt("reward次数", 1);
    p->Flush();
  }
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    auto p = PrefStore::Open(path);
    p->SetInt("reward次数", 2);
    p->Flush();
    p->SetInt("reward次数", 3);
    // The kill skips the destructor, which would otherwise have written the 3. The parent must
    // find 2: a 1 would mean the flush was lost, a 3 that SetInt wrote straight through.
    raise(SIGKILL);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(PrefStore::Open(path)->GetInt("reward次数"), 2);
}

TEST(PrefStoreTest, DamagedFileIsMovedAside) {
  TempDir dir;
  const std::string path = dir.File("prefs.db");
  // A SQLite file starts with a fixed text, which these repeated bytes cannot match.
  TempDir::WriteBytes(path, std::string(3000, '\x7f'));
  auto p = PrefStore::Open(path);
  EXPECT_FALSE(p->HasKey("Name"));
  p->SetString("Name", "张飞");
  p->Flush();
  EXPECT_EQ(p->GetString("Name"), "张飞");
  auto moved = Quarantined(dir, "prefs.db");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(TempDir::ReadBytes(dir.File(moved[0])), std::string(3000, '\x7f'));
}

}  // namespace
