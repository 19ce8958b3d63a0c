// Which characters the game's font can draw. The presenter's font file is read without a
// window too, so that headless runs and tests refuse the same characters a player would see
// as a replacement mark.
#pragma once

class GlyphCoverage {
 public:
  virtual ~GlyphCoverage() = default;
  virtual bool CanDraw(char32_t codePoint) const = 0;
};
