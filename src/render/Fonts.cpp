#include "render/Fonts.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <imgui_internal.h>  // ImTextCharFromUtf8

#include "render/GameGlyphs.h"

namespace {

constexpr float kBodySizeAt1080 = 30.0f;
constexpr float kDisplayFactor = 2.4f;
// Wide enough for a 1440p window and small enough that the atlas stays near 2048 square.
constexpr float kMinBodySize = 14.0f;
constexpr float kMaxBodySize = 44.0f;

void AddGameCodePoints(ImFontGlyphRangesBuilder& b) {
  for (char32_t cp : GameCodePoints())
    if (cp <= 0xFFFF) b.AddChar(static_cast<ImWchar>(cp));  // ImWchar is 16-bit in this build
}

void Build(bool withCommonSet, ImVector<ImWchar>& out) {
  ImFontGlyphRangesBuilder b;
  static const ImWchar ascii[] = {0x0020, 0x007E, 0};
  b.AddRanges(ascii);
  if (withCommonSet) {
    // The common set is a static table inside ImGui; any atlas hands it out, no context needed.
    ImFontAtlas tables;
    b.AddRanges(tables.GetGlyphRangesChineseSimplifiedCommon());
  }
  AddGameCodePoints(b);
  b.AddChar(0xFFFD);
  b.BuildRanges(&out);
}

}  // namespace

// Both live for the whole run: an atlas keeps the pointer it was given.
const ImWchar* BodyGlyphRanges() {
  static ImVector<ImWchar> ranges;
  if (ranges.empty()) Build(true, ranges);
  return ranges.Data;
}

const ImWchar* DisplayGlyphRanges() {
  static ImVector<ImWchar> ranges;
  if (ranges.empty()) Build(false, ranges);
  return ranges.Data;
}

bool ReadFontFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the font " + path + " (Debian package fonts-wqy-microhei)";
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (bytes.size() < 12) {
    error = "the font " + path + " is empty or damaged";
    return false;
  }
  return true;
}

bool BuildGameFonts(ImFontAtlas& atlas, std::vector<unsigned char>& fontBytes, float bodyPixelSize, GameFonts& out,
                    std::string& error, const std::set<ImWchar>& extra) {
  atlas.Clear();
  out = {};
  out.bodyRanges = std::make_shared<ImVector<ImWchar>>();
  {
    ImFontGlyphRangesBuilder b;
    b.AddRanges(BodyGlyphRanges());
    for (ImWchar c : extra) b.AddChar(c);
    b.BuildRanges(out.bodyRanges.get());
  }
  ImFontConfig cfg;
  cfg.FontDataOwnedByAtlas = false;  // the bytes are reused by every rebuild
  cfg.OversampleH = 1;               // CJK glyphs are dense; oversampling only multiplies the atlas
  cfg.OversampleV = 1;
  cfg.PixelSnapH = true;
  cfg.FontNo = 0;  // WenQuanYi Micro Hei (1 is its monospaced twin)
  const int size = static_cast<int>(fontBytes.size());
  const float displaySize = std::round(bodyPixelSize * kDisplayFactor);
  auto ranges = out.bodyRanges;
  out.body = atlas.AddFontFromMemoryTTF(fontBytes.data(), size, bodyPixelSize, &cfg, ranges->Data);
  out.display = atlas.AddFontFromMemoryTTF(fontBytes.data(), size, displaySize, &cfg, DisplayGlyphRanges());
  if (!out.body || !out.display || !atlas.Build()) {
    error = "the font could not be rasterised";
    atlas.Clear();
    out = {};
    return false;
  }
  out.bodySize = bodyPixelSize;
  out.displaySize = displaySize;
  out.bodyRanges = ranges;
  return true;
}

namespace {
// Calls fn with each code point of a UTF-8 text until fn returns false.
template <class Fn>
void ForEachCodePoint(std::string_view text, Fn&& fn) {
  const char* s = text.data();
  const char* end = s + text.size();
  while (s < end) {
    unsigned int c = 0;
    int len = ImTextCharFromUtf8(&c, s, end);
    if (len <= 0) break;
    s += len;
    if (!fn(c)) return;
  }
}
}  // namespace

void MissingGlyphs(const GameFonts& fonts, std::string_view text, std::set<ImWchar>& out) {
  if (!fonts.body) return;
  ForEachCodePoint(text, [&](unsigned int c) {
    if (c < 0x20 || c > 0xFFFF) return true;  // control characters are not drawn; ImWchar is 16-bit
    if (!fonts.body->FindGlyphNoFallback(static_cast<ImWchar>(c))) out.insert(static_cast<ImWchar>(c));
    return true;
  });
}

const ImFont* FaceFor(const GameFonts& fonts, const std::string& text, float pixelSize) {
  // Enlarging the body face much past 1.4x blurs it; the display face scales down cleanly.
  if (!fonts.display || pixelSize <= fonts.bodySize * 1.4f) return fonts.body;
  bool allThere = true;
  ForEachCodePoint(text, [&](unsigned int c) {
    if (c == '\n') return true;
    allThere = fonts.display->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
    return allThere;
  });
  return allThere ? fonts.display : fonts.body;
}

float BodyPixelSizeFor(float scale) {
  return std::clamp(std::round(kBodySizeAt1080 * scale), kMinBodySize, kMaxBodySize);
}
