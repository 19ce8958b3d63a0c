// Every character of the game's texts must be in the font atlas, or players see boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "render/Fonts.h"
#include "render/GameGlyphs.h"
#include "render/LiteralScan.h"
#include "render/Presenter.h"
#include "render/WidgetPainter.h"

namespace {

namespace fs = std::filesystem;

// Encodes one code point for the messages and test strings here. The lead byte holds the top bits
// and each following byte six more: U+5F20 becomes E5 BC A0. Surrogates and values above U+10FFFF
// are not checked for.
std::string Utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// The atlas exactly as the window builds it, once for all tests here.
class GameAtlas : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the tests share one atlas and must not change
  // it. An ASSERT leaves this function at once, so no font is built from bytes that could not be
  // read.
  static void SetUpTestSuite() {
    atlas_ = new ImFontAtlas();
    bytes_ = new std::vector<unsigned char>();
    fonts_ = new GameFonts();
    std::string error;
    ASSERT_TRUE(ReadFontFile(WindowSettings{}.fontPath, *bytes_, error)) << error;
    ASSERT_TRUE(BuildGameFonts(*atlas_, *bytes_, 30.0f, *fonts_, error)) << error;
  }
  static void TearDownTestSuite() {
    // The atlas goes before the font bytes it was built from.
    delete atlas_;
    delete bytes_;
    delete fonts_;
  }
  static ImFontAtlas* atlas_;
  static std::vector<unsigned char>* bytes_;
  static GameFonts* fonts_;
};
ImFontAtlas* GameAtlas::atlas_ = nullptr;
std::vector<unsigned char>* GameAtlas::bytes_ = nullptr;
GameFonts* GameAtlas::fonts_ = nullptr;

// Scans the source tree itself rather than a list of texts, so a new string is covered as soon as
// it is written. Problems are collected and reported together instead of stopping at the first.
TEST_F(GameAtlas, EveryCharacterOfTheShippedTextsHasAGlyph) {
  ASSERT_NE(fonts_->body, nullptr);
  const auto listed = GameCodePoints();
  std::vector<std::string> problems;
  int checked = 0;
  const fs::path root = fs::path(LEGIONS_SOURCE_DIR) / "src";
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || !literal_scan::IsSourceFile(entry.path().string())) continue;
    // Binary mode hands the scanner the bytes exactly as they are in the file.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    for (const auto& f : literal_scan::NonAsciiInLiterals(text.str())) {
      ++checked;
      std::string where = fs::relative(entry.path(), LEGIONS_SOURCE_DIR).string() + ":" + std::to_string(f.line) +
                          " '" + Utf8(f.codePoint) + "' ";
      // The order of these checks matters. U+FFFD is what the scanner reports for a broken byte,
      // so it is sorted out first, and the range check must come before the casts to ImWchar,
      // which may be only 16 bits wide. Each character is reported for its first cause only.
      if (f.codePoint == 0xFFFD) {
        problems.push_back(where + "is not valid UTF-8");
      } else if (f.codePoint > 0xFFFF) {
        // The binary search on the next branch needs the generated list to be sorted.
        problems.push_back(where + "is outside the range the atlas can hold");
      } else if (!std::binary_search(listed.begin(), listed.end(), f.codePoint)) {
        problems.push_back(where + "is missing from the generated glyph list (rebuild?)");
      } else if (!fonts_->body->FindGlyphNoFallback(static_cast<ImWchar>(f.codePoint))) {
        problems.push_back(where + "has no glyph in the font");
      } else if (!fonts_->display->FindGlyphNoFallback(static_cast<ImWchar>(f.codePoint))) {
        problems.push_back(where + "has no glyph in the title face");
      }
    }
  }
  // Without this, a wrong path or a scanner that finds nothing would leave the problem list empty
  // and the test would pass.
  EXPECT_GT(checked, 0) << "no Chinese text found under " << root;
  std::string all;
  for (auto& p : problems) all += p + "\n";
  EXPECT_TRUE(problems.empty()) << all;
}

TEST_F(GameAtlas, PlayerNamesAndPunctuationDraw) {
  // Names are typed by players, so they come from the common set, not from our sources.
  for (char32_t cp : {U'张', U'王', U'李', U'赵', U'诸', U'葛', U'亮', U'，', U'。', U'A', U'z', U'0', U'?'})
    EXPECT_NE(fonts_->body->FindGlyphNoFallback(static_cast<ImWchar>(cp)), nullptr) << Utf8(cp);
}

TEST_F(GameAtlas, NameCharactersOutsideTheCommonSetCanBeAdded) {
  // Heroes' names players will type; the common set lacks these.
  const std::string names = "曹操吕布貂蝉袁绍郭嘉";
  std::set<ImWchar> missing;
  MissingGlyphs(*fonts_, names, missing);
  // Checks the premise: if the shared atlas already had all these names, the rest would prove
  // nothing.
  ASSERT_FALSE(missing.empty());
  // A second atlas from the same font bytes, so the shared one stays as the other tests expect it.
  ImFontAtlas atlas;
  GameFonts fonts;
  std::string error;
  ASSERT_TRUE(BuildGameFonts(atlas, *bytes_, 30.0f, fonts, error, missing)) << error;
  std::set<ImWchar> still;
  MissingGlyphs(fonts, names, still);
  EXPECT_TRUE(still.empty());
}

TEST_F(GameAtlas, TitlesUseTheLargeFaceOnlyWhenItHasEveryCharacter) {
  const float big = fonts_->bodySize * 3;
  EXPECT_EQ(FaceFor(*fonts_, "Legions", big), fonts_->display);
  // At the body size the body face is used even though the title face has all the letters.
  EXPECT_EQ(FaceFor(*fonts_, "Legions", fonts_->bodySize), fonts_->body);
  // A character a player may type but the game never shows is only in the body face.
  char32_t nameOnly = 0;
  // Searches the font for an example instead of naming one, since the game's texts, and with them
  // the title face, can change. It stops at the first character that only the body face has.
  for (char32_t cp = 0x4E00; cp < 0xA000 && !nameOnly; ++cp)
    if (fonts_->body->FindGlyphNoFallback(static_cast<ImWchar>(cp)) &&
        !fonts_->display->FindGlyphNoFallback(static_cast<ImWchar>(cp)))
      nameOnly = cp;
  ASSERT_NE(nameOnly, 0u);
  // One missing character sends the whole string to the body face; the two faces are not mixed
  // within a title.
  EXPECT_EQ(FaceFor(*fonts_, "A" + Utf8(nameOnly), big), fonts_->body);
}

TEST_F(GameAtlas, ANameTooLongForItsBoxEndsInAnEllipsisOnOneLine) {
  const ImFont& face = *fonts_->body;
  const float px = 30.0f;
  // No width limit and no wrapping, so this is the length of the text on a single line.
  auto width = [&](const std::string& s) { return face.CalcTextSizeA(px, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x; };
  const std::string name = "诸葛孔明卧龙先生天下奇才";
  EXPECT_EQ(FitOneLine(face, px, name, width(name)), name) << "a name that fits stays whole";
  // Room for four characters and the ellipsis plus one pixel, too little for a fifth character.
  const std::string cut = FitOneLine(face, px, name, width("诸葛孔明…") + 1);
  EXPECT_EQ(cut, "诸葛孔明…");
  EXPECT_EQ(FitOneLine(face, px, "Zhuge Kongming", width("Zhuge…") + 0.5f), "Zhuge…");
  // A box of 3 is narrower than the result, which is allowed to stick out rather than show no part
  // of the name.
  EXPECT_EQ(FitOneLine(face, px, name, 3), "诸…") << "at least one character";
  EXPECT_EQ(FitOneLine(face, px, "", 10), "");
}

TEST_F(GameAtlas, LongTextWrapsWithoutLosingCharacters) {
  const ImFont& face = *fonts_->body;
  const float px = 30.0f;
  auto width = [&](std::string_view s) { return face.CalcTextSizeA(px, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x; };
  struct Case {
    const char* name;
    std::string text;
    float box;
    // Given lines are compared exactly, as for "gold and gems", where the space at the break is
    // dropped and the joined text would not match. The one-character box is listed too, because
    // its lines cannot fit.
    std::vector<std::string> lines;  // empty: only check that every line fits and nothing is lost
  };
  const std::vector<Case> cases = {
      {"fits", "开始", 400, {"开始"}},
      {"newline", "第一行\n第二行", 400, {"第一行", "第二行"}},
      {"words", "gold and gems", width("gold and") + 1, {"gold and", "gems"}},
      {"chinese run", "招募武将统领军团征战魔塔招募武将统领军团征战魔塔", 200, {}},
      {"box narrower than a character", "魔塔", 5, {"魔", "塔"}},
      {"empty", "", 100, {""}},
  };
  for (const auto& c : cases) {
    auto lines = WrapLines(face, px, c.text, c.box);
    std::string joined;
    for (auto l : lines) joined += l;
    if (!c.lines.empty()) {
      EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), c.lines) << c.name;
      continue;
    }
    // Makes sure the text really was broken, otherwise the checks below would say little about
    // wrapping.
    EXPECT_GT(lines.size(), 1u) << c.name;
    EXPECT_EQ(joined, c.text) << c.name;
    for (auto l : lines) EXPECT_LE(width(l), c.box + 0.5f) << c.name << ": " << l;
  }
}

TEST(LiteralScan, FindsCharactersOnlyInsideLiterals) {
  struct Case {
    const char* name;
    std::string source;
    std::u32string expected;
  };
  // Each row is a way to lose track of where a literal begins or ends. An escaped quote must not
  // close the string, the apostrophes in 1'000'000 must not open a character literal, and a raw
  // string ends only at its own delimiter. An unterminated string ends with its line, so the
  // character on the next line is not reported.
  const std::vector<Case> cases = {
      {"plain string", R"(auto s = "开始";)", U"开始"},
      {"line comment", "// 注释 \"引号\"\nauto s = \"名\";", U"名"},
      {"block comment", "/* 注释 \"x\" */ f(\"字\");", U"字"},
      {"identifiers", "开始Panel::OnButton选择(); int 层数 = 0;", U""},
      {"escaped quote", R"(f("a\"甲\"b"); g("乙");)", U"甲乙"},
      {"raw string", "auto s = R\"x(a \"丙\" b)x\"; f(\"丁\");", U"丙丁"},
      {"digit separator", "int n = 1'000'000; f(\"戊\"); char c = 'x';", U"戊"},
      {"char literal", "auto c = U'己';", U"己"},
      {"prefixed", "auto s = u8\"庚\";", U"庚"},
      {"broken byte", std::string("f(\"\xFF\");"), U"\uFFFD"},
      {"unterminated string", "f(\"辛\nint 壬;", U"辛"},
  };
  for (const auto& c : cases) {
    std::u32string got;
    for (const auto& f : literal_scan::NonAsciiInLiterals(c.source)) got += f.codePoint;
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(LiteralScan, ReportsTheLineOfEachCharacter) {
  auto found = literal_scan::NonAsciiInLiterals("/* a\n b */\nf(\"甲\");\nauto r = R\"(\n\n乙)\";\ng(\"丙\");");
  // An ASSERT, because the lines below index into the result.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].line, 3);
  EXPECT_EQ(found[1].line, 4);  // a raw string reports where it starts
  // The line breaks inside the block comment and the raw string must still be counted, or this
  // would come out too low.
  EXPECT_EQ(found[2].line, 7);
}

}  // namespace
