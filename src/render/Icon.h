// The game's icon, drawn at start-up rather than shipped as art: a red seal with a gold rim
// and the character 群 in gold. The window uses it, and the build writes it as the PNG that
// the desktop file names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// size x size pixels, RGBA, rows top to bottom. Without the font the seal has no character.
std::vector<std::uint8_t> DrawIcon(int size, const std::string& fontPath);
