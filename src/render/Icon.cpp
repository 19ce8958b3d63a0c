/*
 * Paints an icon into an RGBA buffer. DrawIcon goes over the pixels once, blending in a rounded
 * seal and then its rim by their distance from the edge, and DrawCharacter lays the glyph on top.
 * If the font cannot be loaded, the buffer simply keeps the seal.
 */
#include "render/Icon.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace {

struct Rgb {
  float r, g, b;
};

constexpr Rgb kSealTop{0.62f, 0.10f, 0.07f}, kSealBottom{0.36f, 0.04f, 0.03f};
constexpr Rgb kGold{1.0f, 0.84f, 0.35f};

// Signed distance from a rounded square of half-size h and corner radius r, centred at 0.
float RoundedBoxDistance(float x, float y, float h, float r) {
  // With h = 10 and r = 3, the point (12, 0) gives qx = 5 and qy = -7, so the result is 5 + 0 - 3
  // = 2 outside the edge.
  float qx = std::abs(x) - (h - r), qy = std::abs(y) - (h - r);
  float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

// Softens edges over one pixel: -0.5 is full, 0 is half, 0.5 is empty.
float Coverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

void Blend(std::uint8_t* px, Rgb c, float alpha) {
  for (int i = 0; i < 3; ++i) {
    float src = i == 0 ? c.r : i == 1 ? c.g : c.b;
    float dst = px[i] / 255.0f;
    px[i] = static_cast<std::uint8_t>(std::lround((src * alpha + dst * (1 - alpha)) * 255));
  }
  // Alpha only grows, so soft gold over the opaque seal leaves it opaque.
  px[3] = static_cast<std::uint8_t>(std::max<int>(px[3], std::lround(alpha * 255)));
}

void DrawCharacter(std::vector<std::uint8_t>& out, int size, const std::string& fontPath) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, fontPath.c_str(), 0, &face) == 0) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size * 0.62f));
    if (FT_Load_Char(face, 0x7FA4 /* 群 */, FT_LOAD_RENDER) == 0) {
      const FT_Bitmap& bm = face->glyph->bitmap;
      // Centres the bitmap's own box; an offset is negative when the glyph is larger than the
      // icon, hence the clipping below.
      const int left = (size - static_cast<int>(bm.width)) / 2;
      const int top = (size - static_cast<int>(bm.rows)) / 2;
      for (unsigned y = 0; y < bm.rows; ++y)
        for (unsigned x = 0; x < bm.width; ++x) {
          int px = left + static_cast<int>(x), py = top + static_cast<int>(y);
          if (px < 0 || py < 0 || px >= size || py >= size) continue;
          float a = bm.buffer[y * bm.pitch + x] / 255.0f;
          if (a > 0) Blend(&out[(static_cast<std::size_t>(py) * size + px) * 4], kGold, a);
        }
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
}

}  // namespace

std::vector<std::uint8_t> DrawIcon(int size, const std::string& fontPath) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 4, 0);
  const float half = size * 0.47f, radius = size * 0.16f, rim = size * 0.045f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float fx = x + 0.5f - size / 2.0f, fy = y + 0.5f - size / 2.0f;
      const float d = RoundedBoxDistance(fx, fy, half, radius);
      std::uint8_t* px = &out[(static_cast<std::size_t>(y) * size + x) * 4];
      const float t = static_cast<float>(y) / size;
      Rgb seal{kSealTop.r + (kSealBottom.r - kSealTop.r) * t, kSealTop.g + (kSealBottom.g - kSealTop.g) * t,
               kSealTop.b + (kSealBottom.b - kSealTop.b) * t};
      Blend(px, seal, Coverage(d));
      // A gold rim just inside the edge.
      const float ring = std::abs(d + rim * 1.6f) - rim / 2;
      // At size 100 the rim is 4.5 wide, with its middle 7.2 inside the edge.
      if (d < 0) Blend(px, kGold, Coverage(ring));
    }
  DrawCharacter(out, size, fontPath);
  return out;
}
