// The characters of the game's own texts, found in its sources at build time (sorted,
// unique). Generated into the build directory by tools/GlyphScan.cpp.
#pragma once

#include <span>

std::span<const char32_t> GameCodePoints();
