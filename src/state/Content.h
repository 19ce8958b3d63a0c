// The game's fixed content, read from the content file shipped with the game
// (config/content.toml): the attributes' names, the generals and legions that can be
// recruited and their prices, what a point given to a general raises, the equipment grades
// and kinds and the hand models a general holds them by in battle, the active skills and
// what each does in battle, how enemies grow with the floor, what a kill pays, the team
// level's experience steps, the soldiers a legion brings, the units' animation clip timings
// and the colours and models that picture them. Every layer reads it by name or position;
// nothing of it is typed into the code.
//
// Content::Load checks the file as the configuration is checked: an unknown section or
// field, a value of the wrong type or out of its range, a missing field or a name given
// twice is refused, each with a message naming the file, the entry and the field. The game
// does not start on such a file.
//
// Adding a legion kind: one [[legions]] entry; its `model` names one of the renderer's
// models (a new look is one more model recipe in render/Meshes.cpp). An entry marked
// `developer = true` is recruitable only with the developer keys on. Adding an equipment
// kind: one [[equipment]] entry; a weapon names the [[hands]] entry its wearer holds in
// battle, and a new look is one more [[hands]] entry and model recipe.
#pragma once

#include <cstdint>

#include <array>
#include <string>
#include <utility>
#include <vector>

struct DataGoods;

// Red, green and blue from 0 to 1.
using Rgb = std::array<float, 3>;

inline constexpr int kContentAttributes = 9;
inline constexpr int kContentGrades = 5;

// A general's points, in the order the upgrade panel lists them: constitution, strength,
// endurance.
inline constexpr int kContentPointKinds = 3;

// What one point of a kind raises.
struct PointRule {
  int attribute = 0;
  int perPoint = 0;
};

struct GeneralKind {
  std::string name;
  std::string special;             // the special growth the recruitment panel names ("暴击", ...)
  std::vector<int> specialGrowth;  // the attributes it raises by level / GeneralCommon::specialEvery
  Rgb colour{};                    // the portrait's
};

// What every general shows on the recruitment panel and walks with.
struct GeneralCommon {
  int hpGrowth = 0, attackGrowth = 0, defenceGrowth = 0;
  int attackSpeed = 0, attackDistance = 0, moveSpeed = 0;
  std::string role;
  int specialEvery = 1;  // levels per point of special growth
  // The attack interval (seconds) and reach of a general with an empty weapon slot.
  float unarmedAttackSpeed = 0, unarmedAttackDistance = 0;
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
  Rgb colour{};          // the portrait's
  bool developer = false;
};

// One equipment grade (D, C, B, A, S by position = 品阶).
struct GradeKind {
  std::string prefix;  // an item's name is prefix + kind
  std::string letter;  // the grade mark
  Rgb colour{};        // its marks, icons and bag slots
};

// What a weapon's special does to its wearer's totals.
enum class SpecialEffect {
  None,       // nothing (a bow's range comes through attackDistance)
  Faster,     // lowers the attack interval by the value
  Attribute,  // adds the value, truncated, to `specialAttribute`
};

// One model a general can hold in battle, hung under its main (right) or off (left) hand.
struct HandKind {
  std::string name;   // its node under the hand
  bool main = true;
  std::string model;  // the renderer's
  bool unarmed = false;  // what the hand holds when nothing worn names another
};

struct EquipmentKind {
  std::string name;
  std::string category;  // "武器" for a weapon, otherwise the kind itself
  int slot = 0;          // the equipment slot and the attribute its main value adds to
  std::array<int, kContentGrades> gradeBase{}, qualityBase{};  // main value per enhancement level
  // Weapons only.
  float attackSpeed = 0, attackDistance = 0;
  std::string special;  // the special's text ("攻速", ...)
  std::array<float, kContentGrades> specialByGrade{};
  SpecialEffect specialEffect = SpecialEffect::None;
  int specialAttribute = -1;
  // Shoots: its wearer attacks from afar, and it goes with no shield and no damaging skill
  // and on generals only.
  bool ranged = false;
  // The hand model that pictures it in a window, by grade; empty: its glyph.
  std::array<std::string, kContentGrades> models;
  // The [[hands]] entries its wearer holds in battle; empty: none. A weapon always names
  // its main hand's; what another kind names for the off hand wins over the weapon's.
  std::string mainHand, offHand;

  bool weapon() const { return category == "武器"; }
};

// What a recruit costs once the free one of its kind is used. `shown` is the silver figure
// the panel shows, in units of ten thousand.
struct RecruitCost {
  int money = 0, gem = 0, shown = 0;
};

// The soldiers a general's legion brings: base + general level / perLevels.
struct SoldierRule {
  int base = 0;
  int perLevels = 1;
};

// What a skill does when it fires in battle; each plays its own animation.
enum class SkillAction {
  Whirlwind,  // hits every opponent around the caster
  Sweep,      // hits the current target hard
  Heal,       // heals the caster
};

struct SkillKind {
  std::string name;
  SkillAction action = SkillAction::Whirlwind;
  int chance = 0;  // percent
  int value = 0;
  std::string description;
  std::string effect;       // the renderer's effect model played when it fires
  float effectSize = 1.0f;  // the effect's radius

  // A damaging skill cannot be worn together with a bow.
  bool damaging() const { return action != SkillAction::Heal; }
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
  std::array<std::string, kContentAttributes> attributeNames;  // as the game shows them
  GeneralCommon general;
  std::array<PointRule, kContentPointKinds> points{};
  std::vector<GeneralKind> generals;
  std::vector<LegionKind> legions;
  std::vector<SkillKind> skills;
  std::vector<GradeKind> grades;           // kContentGrades, D to S
  std::vector<EquipmentKind> equipment;    // in kind order
  std::vector<HandKind> hands;
  RecruitCost generalCost, legionCost;
  SoldierRule soldiers;
  EnemyRules enemies;
  std::vector<RewardBand> rewards;          // by rising toFloor
  std::vector<ExperienceStep> experience;   // by rising toLevel
  // general_melee, general_ranged, soldier_melee, soldier_ranged, monster_melee, monster_ranged
  std::array<ClipTiming, 6> clips{};
  float idleClip = 0, runClip = 0, victoryClip = 0;
  // A hash of the file's text: a kept battle names the content it was fought with, so a
  // replay can tell when the game's numbers have changed since.
  std::uint64_t fingerprint = 0;

  // Reads and checks the file; problems gets one line per fault (empty when it is sound).
  static Content Load(const std::string& path, std::vector<std::string>& problems);
  static Content FromString(const std::string& toml, const std::string& name, std::vector<std::string>& problems);

  const LegionKind* Legion(const std::string& name) const;
  const GeneralKind* General(const std::string& name) const;
  const EquipmentKind* Equipment(const std::string& name) const;
  const SkillKind* Skill(const std::string& name) const;
  // Whether the item is of a ranged weapon kind.
  bool Ranged(const DataGoods& item) const;
  const HandKind* Hand(const std::string& name) const;
  // The hand model a hand holds when nothing worn names another.
  const HandKind* Unarmed(bool mainHand) const;
  // The kind, not a weapon, that is worn in this slot (every slot but the weapon's has one,
  // so whatever is worn there counts as it); null if none.
  const EquipmentKind* SlotKind(int slot) const;
  // The equipment kinds in a grade's order: the weapons first, then the others, each in
  // kind order.
  std::vector<const EquipmentKind*> EquipmentInGradeOrder() const;
  // Every renderer model the content names, each with the entry and field that name it
  // ("legions[2] 史莱姆: field \"model\""), so the game can refuse a name no recipe has.
  std::vector<std::pair<std::string, std::string>> ModelNames() const;
  // The legions a recruitment page offers: every entry but the developer ones, which come
  // too when `developer` is set. In file order.
  std::vector<const LegionKind*> RecruitableLegions(bool developer) const;
};

// The content file shipped beside the game's configuration: <dir of config>/content.toml.
std::string ContentPathBeside(const std::string& configPath);
