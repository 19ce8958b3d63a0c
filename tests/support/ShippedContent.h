// The content file the game ships (config/content.toml), read once, for tests that build a
// world or a catalogue of their own without the game's start.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "state/Content.h"

inline std::string ShippedContentText() {
  std::ifstream in(std::string(LEGIONS_SOURCE_DIR) + "/config/content.toml", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A weapon kind the shipped file lacks, as a content writer would add it: one [[equipment]]
// entry and the [[hands]] entry its wearer holds in battle (on an existing look, so no
// model recipe is needed). Appended to the shipped text.
inline constexpr const char* kTrialWeapon = R"(
[[equipment]]
name = "戟"
category = "武器"
slot = 1
grade_base = [11, 13, 15, 17, 21]
quality_base = [2, 4, 6, 8, 10]
attack_speed = 1.2
attack_distance = 3.0
special = "闪避"
special_by_grade = [4, 8, 12, 16, 24]
special_effect = "dodge"
model = "hand:枪"
main_hand = "戟"

[[hands]]
name = "戟"
hand = "main"
model = "hand:枪"
)";

// A skill the shipped file lacks, with an action the battle has and an effect of its own
// (the whirlwind's look, for a sweep). Appended to the shipped text.
inline constexpr const char* kTrialSkill = R"(
[[skills]]
name = "雷击"
action = "sweep"
chance = 20
value = 300
description = "20%几率对当前目标造成300%伤害"
effect = "effect:旋风斩"
effect_size = 1.0
)";

inline Content& ShippedContent() {
  static Content content = [] {
    std::vector<std::string> problems;
    Content c = Content::Load(std::string(LEGIONS_SOURCE_DIR) + "/config/content.toml", problems);
    if (!problems.empty()) throw std::runtime_error(problems.front());
    return c;
  }();
  return content;
}
