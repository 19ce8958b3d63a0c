// The game's font: WenQuanYi Micro Hei with every character the game can show.
//
// Two faces share one atlas: the body face holds ASCII, the common simplified set (for
// player names) and every character of the game's texts; the display face holds only the
// game's texts and ASCII, at a larger size, so titles stay sharp without doubling the
// atlas. A text is drawn with the display face only when every one of its characters is
// there.
//
// The common set lacks many name characters (曹, 吕, 袁, 郭 ...), and the full CJK set
// would make the atlas eight times larger, so the body face also takes the extra
// characters that players actually show: the window adds them and rebuilds.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

// The glyph ranges of the body face (zero-terminated pairs, static storage).
const ImWchar* BodyGlyphRanges();
// The glyph ranges of the display face.
const ImWchar* DisplayGlyphRanges();

// Reads a font file into memory; on failure says why.
bool ReadFontFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error);

struct GameFonts {
  ImFont* body = nullptr;
  ImFont* display = nullptr;
  float bodySize = 0;  // pixel size the faces were rasterised at
  float displaySize = 0;
  std::shared_ptr<ImVector<ImWchar>> bodyRanges;  // the atlas points into this
};

// Clears the atlas and fills it with both faces for the given body pixel size (the display
// face is larger), the body face also holding `extra`. `fontBytes` must outlive the atlas.
// Returns false and sets error when the font cannot be used.
bool BuildGameFonts(ImFontAtlas& atlas, std::vector<unsigned char>& fontBytes, float bodyPixelSize, GameFonts& out,
                    std::string& error, const std::set<ImWchar>& extra = {});

// Adds to `out` every character of `text` that the body face cannot draw yet.
void MissingGlyphs(const GameFonts& fonts, std::string_view text, std::set<ImWchar>& out);

// The face that draws `text` best at `pixelSize`.
const ImFont* FaceFor(const GameFonts& fonts, const std::string& text, float pixelSize);

// The body size for a window scale (window / reference), clamped so the atlas stays small.
float BodyPixelSizeFor(float scale);
