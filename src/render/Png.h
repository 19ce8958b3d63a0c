// PNG files of what the window shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes 8-bit RGB pixels, rows tightly packed. `bottomUp` says the first row in `rgb` is
// the bottom of the picture, as OpenGL reads it. Missing parent folders are created. On
// failure no file is left behind and error says why.
bool WritePngRgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb, bool bottomUp,
                 std::string& error);

// The same for 8-bit RGBA pixels, top row first (an icon).
bool WritePngRgba(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
                  std::string& error);
