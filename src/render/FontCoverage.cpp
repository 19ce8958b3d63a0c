/*
 * Answers whether a font has a glyph for a code point, by opening the file with FreeType and
 * asking its character map.
 */
#include "render/FontCoverage.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "render/Presenter.h"

namespace {

class FreeTypeCoverage final : public GlyphCoverage {
 public:
  // Takes over both handles and releases them in the destructor.
  FreeTypeCoverage(FT_Library lib, FT_Face face) : lib_(lib), face_(face) {}
  ~FreeTypeCoverage() override {
    // The face belongs to the library, so it goes first.
    FT_Done_Face(face_);
    FT_Done_FreeType(lib_);
  }
  bool CanDraw(char32_t cp) const override {
    // Control characters have glyphs in some fonts but are never text.
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return false;
    // Index 0 means the font has no such glyph.
    return FT_Get_Char_Index(face_, cp) != 0;
  }

 private:
  FT_Library lib_;
  FT_Face face_;
};

}  // namespace

std::unique_ptr<GlyphCoverage> OpenFontCoverage(const std::string& fontPath) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, fontPath.c_str(), 0, &face) != 0) {
    FT_Done_FreeType(lib);
    return nullptr;
  }
  return std::make_unique<FreeTypeCoverage>(lib, face);
}

const std::string& GameFontPath() {
  static const std::string path = WindowSettings{}.fontPath;
  return path;
}
