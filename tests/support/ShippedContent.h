// The content file the game ships (config/content.toml), read once, for tests that build a
// world or a catalogue of their own without the game's start.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "state/Content.h"

inline Content& ShippedContent() {
  static Content content = [] {
    std::vector<std::string> problems;
    Content c = Content::Load(std::string(LEGIONS_SOURCE_DIR) + "/config/content.toml", problems);
    if (!problems.empty()) throw std::runtime_error(problems.front());
    return c;
  }();
  return content;
}
