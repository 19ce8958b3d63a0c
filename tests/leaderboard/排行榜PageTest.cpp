// The ranking page and the client's handling of answers, on the headless game with no server:
// the answers are handed to the client as the connection would hand them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "leaderboard/LeaderboardHarness.h"
#include "leaderboard/LeaderboardProtocol.h"
#include "leaderboard/LeaderboardToken.h"
#include "leaderboard/排行榜Rules.h"
#include "platform/store/PrefStore.h"
#include "state/GameManager.h"

using lbtest::LeaderboardGame;

namespace {

// A ranking row as the tests write it. Json() gives the values the member names the client reads
// and sets is有过记录 to true in each row.
struct Row {
  std::string name;
  int level, floor, vip;
};

// Starting from json::array() makes an empty list dump as "[]"; a default json value would dump as
// "null", which is no row list.
std::string Json(const std::vector<Row>& rows) {
  nlohmann::json a = nlohmann::json::array();
  for (const Row& r : rows)
    a.push_back({{"name", r.name}, {"level", r.level}, {"moTa层数", r.floor}, {"vip", r.vip}, {"is有过记录", true}});
  return a.dump();
}

// Hands the answer to the peer's own callback, so the client's checks of code, parameter and JSON
// all run before the page sees anything. The tests read the page straight afterwards without
// running a frame of their own.
void Answer(LeaderboardGame& g, std::int16_t returnCode, net::ParameterMap parameters) {
  ReceiveResponse r{leaderboard::kOpUpload, returnCode, std::move(parameters)};
  g.cm().peer->OnOperationResponse(r.operationCode, r);
}
// Wraps the rows in the text parameter. The code defaults to 0, an accepted upload; the tests of a
// name owned by someone else pass another code along with the same kind of rows.
void Answer(LeaderboardGame& g, const std::vector<Row>& rows, std::int16_t returnCode = 0) {
  Answer(g, returnCode, {{leaderboard::kParamText, Json(rows)}});
}

// The colour comes back as text, such as "0.055,0.353,0.067,1", so the tests compare colours as
// strings, either with that literal or with a colour read earlier from another row.
std::string RowColor(LeaderboardGame& g, int i) {
  return g->value("排行榜Ctl.listGo[" + std::to_string(i) + "].color");
}

// An offline game with the leaderboard page open, for the player 我.
struct Page : LeaderboardGame {
  // The page takes the row named 我 as the player's own, so a test chooses the expected rank by
  // where it puts that name.
  Page() : LeaderboardGame("", 10001, "我") { OpenLeaderboard(); }
};

}  // namespace

TEST(排行榜Rules, UploadTextIsNameLevelFloorAndVip) {
  struct Case {
    std::string name;
    int level, highest, current, vip;
    std::string text;
  };
  // Highest and current floor differ in the first case, so the 35 in the text shows that the
  // highest is sent and the current 7 is not. An empty name keeps its separator, and a "|" inside
  // a name is not escaped: "a|b" gives a text with five parts instead of four.
  const Case cases[] = {
      {"测试", 12, 35, 7, 3, "测试|12|35|3"},
      {"", 1, 1, 1, 0, "|1|1|0"},
      {"a|b", 100, 2000, 5, 20, "a|b|100|2000|20"},
  };
  for (const Case& c : cases) {
    // The constructor takes the current floor before the highest, the reverse of the order in
    // Case.
    DataPlayer p(0, 0, c.level, 0, c.current, c.highest, c.vip, 0);
    EXPECT_EQ(Upload排行榜Text(c.name, p), c.text);
  }
}

TEST(排行榜Rules, RanksStablyByEachKeyFromHighToLow) {
  const std::vector<Data排行榜> rows = {
      {"A", 5, 1, 2, true}, {"B", 9, 1, 0, true}, {"C", 5, 3, 2, true}, {"D", 1, 3, 7, true}};
  struct Case {
    int index;
    std::vector<std::string> names;
  };
  // Index 0 ranks by level, 1 by floor, 2 by VIP. By level B has 9, A and C tie at 5 and stay in
  // received order, and D has 1. By floor C and D tie at 3, ahead of A and B at 1. An index
  // outside 0 to 2 gives an empty list.
  const Case cases[] = {
      {0, {"B", "A", "C", "D"}}, {1, {"C", "D", "A", "B"}}, {2, {"D", "A", "C", "B"}}, {3, {}}, {-1, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    std::vector<std::string> names;
    for (const auto& r : Rank排行榜(rows, c.index)) names.push_back(*r.name);
    EXPECT_EQ(names, c.names);
  }
  EXPECT_EQ(*rows[0].name, "A");  // the received list itself keeps its order
}

TEST(排行榜Rules, ReadsRowsByMemberNameAndRefusesOtherShapes) {
  // The members stand in another order than in Json() to show that they are found by name. The
  // second row has a name alone, and its missing level reads as 0.
  auto rows = Read排行榜Rows(R"([{"vip":3,"name":"甲","moTa层数":35,"level":12,"is有过记录":true},{"name":"乙"}])");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ(*(*rows)[0].name, "甲");
  EXPECT_EQ((*rows)[0].level, 12);
  EXPECT_EQ((*rows)[0].moTa层数, 35);
  EXPECT_EQ((*rows)[0].vip, 3);
  EXPECT_TRUE((*rows)[0].is有过记录);
  EXPECT_EQ((*rows)[1].level, 0);
  // An empty array is a good answer with no rows, which the caller can tell apart from the
  // refusals below.
  EXPECT_TRUE(Read排行榜Rows("[]"));
  // One bad member refuses the whole list. 99999999999 does not fit a 32-bit int, "12" is text and
  // not a number, 1 is not a bool, and the last text lacks its closing bracket.
  for (const char* bad : {"", "not json", "{}", "[1]", R"([{"name":5}])", R"([{"level":"12"}])",
                          R"([{"level":99999999999}])", R"([{"is有过记录":1}])", R"([{"name":"a"})"})
    EXPECT_FALSE(Read排行榜Rows(bad)) << bad;
}

TEST(LeaderboardToken, IsMadeOnceFromTheSecureSourceAndKept) {
  looptest::TempDir dir;
  auto prefs = PrefStore::Open(dir.str() + "/prefs.db");
  const std::string token = LeaderboardToken(*prefs);
  // 32 lowercase hex digits carry 16 bytes.
  EXPECT_EQ(token.size(), 32u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(LeaderboardToken(*prefs), token);
  // The first store is still open at this point, so a token that reached the file only when that
  // store closed would not be found.
  auto reopened = PrefStore::Open(dir.str() + "/prefs.db");  // flushed, so it survives
  EXPECT_EQ(reopened->GetString(kLeaderboardTokenKey), token);
  std::set<std::string> seen;
  // The set drops duplicates, so a single repeated token would leave fewer than 50 entries.
  for (int i = 0; i < 50; ++i) seen.insert(NewLeaderboardToken());
  EXPECT_EQ(seen.size(), 50u);
}

// The state before any answer: the rows are already made but hidden, and -1 stands for no rank,
// which the text shows as "--".
TEST(排行榜Page, MakesOneHundredHiddenRowsAndWaitsBehindTheOverlay) {
  Page g;
  EXPECT_EQ(g->value("排行榜Ctl.listGo.length"), "100");
  EXPECT_FALSE(g->visible("排行榜Ctl.listGo[0]"));
  EXPECT_TRUE(g.LoadingShown());
  EXPECT_EQ(g->value("排行榜Ctl.index我的名次"), "-1");
  EXPECT_EQ(g->text("排行榜Ctl.text我的名次"), "我的名次: --");
}

TEST(排行榜Page, EqualValuesKeepTheServersOrderForEveryKey) {
  Page g;
  // Each row has the same number for all three keys, so every key must give B, then A before C as
  // received. An unstable sort could swap those two.
  Answer(g, {{"A", 5, 5, 5}, {"B", 9, 9, 9}, {"C", 5, 5, 5}});
  EXPECT_FALSE(g.LoadingShown());
  struct Case {
    const char* button;
    int index;
  };
  // Level comes last because the page starts on it; after VIP the press is a real change of key,
  // from 2 back to 0.
  const Case cases[] = {{"排行榜Ctl.btMoTa", 1}, {"排行榜Ctl.btVip", 2}, {"排行榜Ctl.btLevel", 0}};
  EXPECT_EQ(g.ShownNames(), (std::vector<std::string>{"B", "A", "C"}));
  // Listed by key index, so b == c.index picks the pressed button. That one must be green and the
  // other two white.
  const char* buttons[] = {"排行榜Ctl.btLevel", "排行榜Ctl.btMoTa", "排行榜Ctl.btVip"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Counted before the press, so that the check below looks at the difference and not at uploads
    // logged earlier.
    const int uploads = lbtest::CountLog("已传送数据");
    ASSERT_TRUE(g->press(c.button));
    EXPECT_EQ(g->value("排行榜Ctl.currentIndex"), std::to_string(c.index));
    EXPECT_EQ(g.ShownNames(), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(g->text("排行榜Ctl.listGo[0]/Text名次"), "1");
    for (int b = 0; b < 3; ++b)
      EXPECT_EQ(g->value(std::string(buttons[b]) + ".color"), b == c.index ? "0,1,0,1" : "1,1,1,1");
    EXPECT_EQ(lbtest::CountLog("已传送数据"), uploads);  // re-ranked without a new request
  }
}

TEST(排行榜Page, SwitchingTheKeyReRanksTheSameRows) {
  Page g;
  // Each key gives another order. Level: 甲 10, 丙 5, 我 1. Floor: 我 50, 丙 9, 甲 1. VIP: 丙 20, then 甲
  // and 我 tied at 0 in received order.
  Answer(g, {{"甲", 10, 1, 0}, {"我", 1, 50, 0}, {"丙", 5, 9, 20}});
  EXPECT_EQ(g.ShownNames(), (std::vector<std::string>{"甲", "丙", "我"}));
  EXPECT_EQ(g->text("排行榜Ctl.text我的名次"), "我的名次: 3");
  ASSERT_TRUE(g->press("排行榜Ctl.btMoTa"));
  EXPECT_EQ(g.ShownNames(), (std::vector<std::string>{"我", "丙", "甲"}));
  EXPECT_EQ(g->text("排行榜Ctl.text我的名次"), "我的名次: 1");
  EXPECT_EQ(g->text("排行榜Ctl.listGo[0]/TextMoTa"), "50");
  ASSERT_TRUE(g->press("排行榜Ctl.btVip"));
  EXPECT_EQ(g.ShownNames(), (std::vector<std::string>{"丙", "甲", "我"}));
  EXPECT_EQ(g->text("排行榜Ctl.listGo[0]/TextVip"), "20");
  // Ranking must work on a copy. If the client's list were sorted in place, ties under the next
  // key would follow the previous key's order and not the server's.
  EXPECT_EQ(g.cm().list排行榜.size(), 3u);
  EXPECT_EQ(*g.cm().list排行榜[0].name, "甲");  // as received
}

TEST(排行榜Page, HighlightsThePlayersRowAndGivesTheTopThreeMedals) {
  Page g;
  // Read before any answer, when no row can be highlighted yet.
  const std::string normal = RowColor(g, 0);
  Answer(g, {{"甲", 9, 1, 0}, {"乙", 8, 1, 0}, {"我", 7, 9, 0}, {"丁", 6, 1, 0}});
  EXPECT_EQ(RowColor(g, 2), "0.055,0.353,0.067,1");  // GameManager.colorVip
  EXPECT_EQ(RowColor(g, 0), normal);
  EXPECT_EQ(g->text("排行榜Ctl.text我的名次"), "我的名次: 3");
  // The rank counts from 1 and the rows from 0, so rank 3 is listGo[2].
  EXPECT_EQ(g->value("排行榜Ctl.index我的名次"), "3");
  EXPECT_EQ(g->value("排行榜Ctl.listGo[0]/Icon.sprite"), "金牌");
  EXPECT_EQ(g->value("排行榜Ctl.listGo[1]/Icon.sprite"), "银牌");
  EXPECT_TRUE(g->visible("排行榜Ctl.listGo[2]/Icon"));
  EXPECT_FALSE(g->visible("排行榜Ctl.listGo[3]/Icon"));
  const std::string highlight = RowColor(g, 2);

  ASSERT_TRUE(g->press("排行榜Ctl.btMoTa"));  // now first: the old row goes back to normal
  // By floor 我 leads with 9 and the others tie at 1, which puts 乙 in row 2. Rows are reused, so
  // the colour has to be set back as well as set.
  EXPECT_EQ(RowColor(g, 0), highlight);
  EXPECT_EQ(RowColor(g, 2), normal);
  EXPECT_EQ(g->text("排行榜Ctl.text我的名次"), "我的名次: 1");
}

TEST(排行榜Page, ShowsTheFirstHundredAndARankBeyondThemWithoutHighlight) {
  Page g;
  const std::string normal = RowColor(g, 0);
  std::vector<Row> rows;
  // Integer division gives levels in pairs (100, 100, 99, 99 and so on), so the rows arrive
  // already ranked and the stable sort leaves them alone. 我 is at i = 119 with level 41, hence
  // rank 120, while the last visible row is p99 with level 51.
  for (int i = 0; i < 150; ++i) rows.push_back({i == 119 ? "我" : "p" + std::to_string(i), 100 - i / 2, 1, 0});
  Answer(g, rows);
  EXPECT_EQ(g.ShownNames().size(), 100u);
  EXPECT_EQ(g->text("排行榜Ctl.listGo[99]/Text名次"), "100");
  EXPECT_EQ(g->text("排行榜Ctl.listGo[99]/TextName"), "p99");
  EXPECT_EQ(g->text("排行榜Ctl.text我的名次"), "我的名次: 120");
  for (int i = 0; i < 100; ++i) EXPECT_EQ(RowColor(g, i), normal) << i;
}

TEST(排行榜Page, AShorterAnswerLeavesTheRowsPastItsEnd) {
  Page g;
  Answer(g, {{"a", 5, 1, 0}, {"b", 4, 1, 0}, {"c", 3, 1, 0}, {"我", 2, 1, 0}});
  EXPECT_EQ(g->text("排行榜Ctl.text我的名次"), "我的名次: 4");
  // Two rows overwrite rows 0 and 1; rows 2 and 3 keep c and 我 from the first answer and stay
  // visible.
  Answer(g, {{"x", 9, 1, 0}, {"y", 8, 1, 0}});
  EXPECT_EQ(g.ShownNames(), (std::vector<std::string>{"x", "y", "c", "我"}));
  EXPECT_EQ(g->text("排行榜Ctl.text我的名次"), "我的名次: 4");  // not found: the line keeps its text
}

TEST(排行榜Page, RefusalsAndBrokenAnswersChangeNothing) {
  Page g;
  struct Case {
    const char* what;
    std::int16_t returnCode;
    net::ParameterMap parameters;
  };
  // The cases run one after another on the same page. The invalid upload and the unknown code
  // carry a well-formed row list, so it is the code that keeps those rows off the page.
  const Case cases[] = {
      {"invalid upload", leaderboard::kInvalidUpload, {{1, std::string(Json({{"z", 1, 1, 1}}))}}},
      {"server error", leaderboard::kServerError, {{2, std::string("disk full")}}},
      {"a code we do not know", -7, {{1, std::string(Json({{"z", 1, 1, 1}}))}}},
      {"malformed JSON", 0, {{1, std::string("[{\"name\":")}}},
      {"an object, not an array", 0, {{1, std::string("{\"name\":\"z\"}")}}},
      {"a row of the wrong shape", 0, {{1, std::string("[{\"name\":\"z\",\"level\":\"high\"}]")}}},
      {"no parameter 1", 0, {}},
      {"parameter 1 not text", 0, {{1, std::int32_t{5}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answer(g, c.returnCode, c.parameters);
    EXPECT_TRUE(g.LoadingShown());
    EXPECT_TRUE(g.cm().list排行榜.empty());
    EXPECT_FALSE(g->visible("排行榜Ctl.listGo[0]"));
  }
  g->frames(2);  // and the game goes on
  // A good answer after all the refused ones must still be taken, so a refusal may leave nothing
  // behind that blocks it.
  Answer(g, {{"我", 1, 1, 0}});
  EXPECT_FALSE(g.LoadingShown());
  EXPECT_EQ(g.ShownNames(), std::vector<std::string>{"我"});
}

TEST(排行榜Page, ANameOwnedByAnotherPlayerShowsTheRankingAndSaysSo) {
  Page g;
  // Level 50 puts 我 in row 0, the row that would be highlighted if the name were taken as the
  // player's own.
  Answer(g, {{"甲", 9, 1, 0}, {"我", 50, 99, 20}}, leaderboard::kNameTaken);
  EXPECT_FALSE(g.LoadingShown());
  EXPECT_EQ(g.ShownNames(), (std::vector<std::string>{"我", "甲"}));
  EXPECT_TRUE(g->visible("排行榜Ctl.text名字已被使用"));
  EXPECT_THAT(g->text("排行榜Ctl.text名字已被使用"), testing::StartsWith("名字已被使用"));
  EXPECT_EQ(g->text("TipsTextCtl.textContent"), "名字已被使用");
  // That row is the other player's: no rank of ours, no highlight.
  EXPECT_EQ(g->text("排行榜Ctl.text我的名次"), "我的名次: --");
  EXPECT_EQ(RowColor(g, 0), RowColor(g, 1));

  // The next accepted answer hides the notice and gives the rank again: level 1 is behind 甲's 9,
  // so 2.
  Answer(g, {{"甲", 9, 1, 0}, {"我", 1, 1, 0}});
  EXPECT_FALSE(g->visible("排行榜Ctl.text名字已被使用"));
  EXPECT_EQ(g->text("排行榜Ctl.text我的名次"), "我的名次: 2");
}

TEST(排行榜Page, EventsAreLoggedWithTheirText) {
  Page g;
  // The logged text comes from parameter 1 of the event.
  g.cm().peer->OnEvent(3, {{1, std::string("维护通知")}});
  EXPECT_EQ(lbtest::CountLog("服务器事件:维护通知"), 1);
}

namespace {

// A compact answer as the server sends it: the rows by each key in rank order, and the
// player's ranks (or none).
void AnswerCompact(LeaderboardGame& g, const std::array<std::vector<Row>, 3>& top, std::optional<std::array<int, 3>> mine,
                   std::int16_t returnCode = 0) {
  nlohmann::json doc;
  // In key index order, so lists[k] names the rows in top[k]: level, floor, VIP.
  const char* lists[] = {"byLevel", "byFloor", "byVip"};
  for (int k = 0; k < 3; ++k) doc[lists[k]] = nlohmann::json::parse(Json(top[static_cast<std::size_t>(k)]));
  // Without ranks the member is still sent, as JSON null.
  doc["myRanks"] = mine ? nlohmann::json(*mine) : nlohmann::json();
  Answer(g, returnCode, {{leaderboard::kParamText, doc.dump()}});
}

}  // namespace

TEST(排行榜Page, ACompactAnswerShowsWhatTheWholeBoardWould) {
  Page g;
  const std::string normal = RowColor(g, 0);
  // The player is 3rd by level, 1st by floor and 120th by VIP level (beyond the rows sent).
  std::array<std::vector<Row>, 3> top;
  top[0] = {{"甲", 9, 1, 0}, {"乙", 8, 1, 0}, {"我", 7, 9, 0}, {"丁", 6, 1, 0}};
  top[1] = {{"我", 7, 9, 0}, {"甲", 9, 1, 0}, {"乙", 8, 1, 0}, {"丁", 6, 1, 0}};
  // 我 is in none of these hundred rows, so the rank 120 checked below can only come from myRanks.
  for (int i = 0; i < 100; ++i) top[2].push_back({"v" + std::to_string(i), 1, 1, 20});
  AnswerCompact(g, top, std::array<int, 3>{3, 1, 120});
  EXPECT_FALSE(g.LoadingShown());
  EXPECT_EQ(g.ShownNames(), (std::vector<std::string>{"甲", "乙", "我", "丁"}));
  EXPECT_EQ(g->text("排行榜Ctl.text我的名次"), "我的名次: 3");
  EXPECT_EQ(RowColor(g, 2), "0.055,0.353,0.067,1");
  EXPECT_EQ(g->value("排行榜Ctl.listGo[0]/Icon.sprite"), "金牌");

  const int uploads = lbtest::CountLog("已传送数据");
  ASSERT_TRUE(g->press("排行榜Ctl.btMoTa"));
  EXPECT_EQ(g.ShownNames(), (std::vector<std::string>{"我", "甲", "乙", "丁"}));
  EXPECT_EQ(g->text("排行榜Ctl.text我的名次"), "我的名次: 1");
  EXPECT_EQ(RowColor(g, 0), "0.055,0.353,0.067,1");
  EXPECT_EQ(RowColor(g, 2), normal);

  ASSERT_TRUE(g->press("排行榜Ctl.btVip"));
  EXPECT_EQ(g.ShownNames().size(), 100u);
  EXPECT_EQ(g->text("排行榜Ctl.listGo[99]/TextName"), "v99");
  EXPECT_EQ(g->text("排行榜Ctl.text我的名次"), "我的名次: 120");
  // Row 0 was highlighted under the floor key and must be back to normal here.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(RowColor(g, i), normal) << i;
  EXPECT_EQ(lbtest::CountLog("已传送数据"), uploads);  // no new request for another key

  // A refused name brings the rows without a rank of the player's own.
  AnswerCompact(g, top, std::nullopt, leaderboard::kNameRefused);
  // kNameRefused leads to the same notice and tip as kNameTaken.
  EXPECT_TRUE(g->visible("排行榜Ctl.text名字已被使用"));
  EXPECT_EQ(g->text("TipsTextCtl.textContent"), "名字已被使用");
  for (int i = 0; i < 100; ++i) EXPECT_EQ(RowColor(g, i), normal) << i;
}

TEST(排行榜Rules, ReadsTheCompactAnswerAndRefusesOtherShapes) {
  auto c = Read排行榜Compact(
      R"({"byLevel":[{"name":"甲","level":3}],"byFloor":[],"byVip":[{"name":"乙"}],"myRanks":[1,2,3]})");
  ASSERT_TRUE(c);
  EXPECT_EQ(*c->top[0][0].name, "甲");
  EXPECT_TRUE(c->top[1].empty());
  EXPECT_EQ(c->my名次, (std::array<int, 3>{1, 2, 3}));
  // Null ranks are accepted and read as -1 for each key, the page's own value for no rank.
  c = Read排行榜Compact(R"({"byLevel":[],"byFloor":[],"byVip":[],"myRanks":null})");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->my名次, (std::array<int, 3>{-1, -1, -1}));
  // Refused in turn: the plain row array, a missing list, a row that is no object, two ranks
  // instead of three, a rank of 0 (ranks start at 1) and ranks given as text.
  for (const char* bad : {"[]", R"({"byLevel":[],"byFloor":[]})", R"({"byLevel":[1],"byFloor":[],"byVip":[]})",
                          R"({"byLevel":[],"byFloor":[],"byVip":[],"myRanks":[1,2]})",
                          R"({"byLevel":[],"byFloor":[],"byVip":[],"myRanks":[0,1,1]})",
                          R"({"byLevel":[],"byFloor":[],"byVip":[],"myRanks":"1"})"})
    EXPECT_FALSE(Read排行榜Compact(bad)) << bad;
}
