// The game's fixed content, read from the content file shipped with the game
// (config/content.toml): the generals and legions that can be recruited, the active
// skills, how enemies grow with the floor, what a kill pays, the team level's experience
// steps and the units' animation clip timings. Every layer reads it by name or position;
// nothing of it is typed into the code.
//
// Content::Load checks the file as the configuration is checked: an unknown section or
// field, a value of the wrong type or out of its range, a missing field or a name given
// twice is refused, each with a message naming the file, the entry and the field. The game
// does not start on such a file.
//
// Adding a legion kind: one [[legions]] entry; its `model` names one of the renderer's
// models (a new look is one more model recipe in render/Meshes.cpp). An entry marked
// `developer = true` is recruitable only with the developer keys on.
#pragma once

#include <array>
#include <string>
#include <vector>

struct GeneralKind {
  std::string name;
  std::string special;  // the special growth the recruitment panel names ("暴击", ...)
};

// What every general shows on the recruitment panel and walks with.
struct GeneralCommon {
  int hpGrowth = 0, attackGrowth = 0, defenceGrowth = 0;
  int attackSpeed = 0, attackDistance = 0, moveSpeed = 0;
  std::string role;
};

struct LegionKind {
  std::string name;
  int hp = 0, attack = 0, defence = 0;  // the template's base values, also its growth
  int attackSpeed = 0;                  // shown on the recruitment panel
  float attackDistance = 0;
  int moveSpeed = 0;
  std::string role;
  bool premium = false;  // never free: the general's price
  std::string model;     // the renderer's model its soldiers wear
  bool developer = false;
};

struct SkillKind {
  std::string name;
  int chance = 0;  // percent
  int value = 0;
  std::string description;
};

// How the enemies of a floor are made.
struct EnemyRules {
  std::array<int, 9> perFloor{};  // each attribute total per floor, in attribute order
  float meleeReach = 0, rangedReach = 0, attackSpeed = 0, moveSpeed = 0;
  int rangedEvery = 1;       // enemies 0, n, 2n, ... are ranged
  int perRosterEntry = 0;    // enemies per general in the roster
  int fullCount = 0;         // the count once the highest floor reaches fullFromFloor
  int fullFromFloor = 0;
};

// What each kill on floors up to toFloor pays.
struct RewardBand {
  int toFloor = 0;
  int reward = 0;       // silver and team experience alike
  int chestChance = 0;  // percent
  int chestGrade = -1;  // -1: no chest
};

// The experience for the next team level at levels up to toLevel: level x factor, where
// factor = base + perTen x (level / 10).
struct ExperienceStep {
  int toLevel = 0;
  int base = 0;
  int perTen = 0;
};

// A battle unit kind's clip lengths and moments, in seconds.
struct ClipTiming {
  float attack = 0, attackImpact = 0;
  float shot = 0, shotRelease = 0;
  float skill = 0, skillImpact = 0;
  float death = 0;
};

class Content {
 public:
  GeneralCommon general;
  std::vector<GeneralKind> generals;
  std::vector<LegionKind> legions;
  std::vector<SkillKind> skills;
  EnemyRules enemies;
  std::vector<RewardBand> rewards;          // by rising toFloor
  std::vector<ExperienceStep> experience;   // by rising toLevel
  // general_melee, general_ranged, soldier_melee, soldier_ranged, monster_melee, monster_ranged
  std::array<ClipTiming, 6> clips{};
  float idleClip = 0, runClip = 0, victoryClip = 0;

  // Reads and checks the file; problems gets one line per fault (empty when it is sound).
  static Content Load(const std::string& path, std::vector<std::string>& problems);
  static Content FromString(const std::string& toml, const std::string& name, std::vector<std::string>& problems);

  const LegionKind* Legion(const std::string& name) const;
  const GeneralKind* General(const std::string& name) const;
  // The legions a recruitment page offers: every entry but the developer ones, which come
  // too when `developer` is set. In file order.
  std::vector<const LegionKind*> RecruitableLegions(bool developer) const;
};

// The content file shipped beside the game's configuration: <dir of config>/content.toml.
std::string ContentPathBeside(const std::string& configPath);
