// GlyphCoverage from the font file itself (FreeType's character map).
#pragma once

#include <memory>
#include <string>

#include "platform/ui/GlyphCoverage.h"

// nullptr when the font file cannot be read (then nothing can be judged).
std::unique_ptr<GlyphCoverage> OpenFontCoverage(const std::string& fontPath);

// The font the window draws with.
const std::string& GameFontPath();
