/*
 * Turns the TOML content file into Content's tables and finds entries in them. Load reads the
 * file, FromString parses it, and Read passes each section through a Fields object that checks
 * type and range before it writes a value; checks across entries follow. Mistakes are gathered in
 * one problems list, so a single run can report many of them, though a syntax error ends it at
 * once. A Content comes back in either case, so callers must look at the list before they use it.
 */
#include "state/Content.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sstream>

#include "platform/config/Toml.h"
#include "state/Records.h"

namespace {

// A double, because the bounds of Int are doubles; the largest int is represented exactly.
constexpr double kIntMax = std::numeric_limits<int>::max();

// Reads the fields of one table, each once, and says what is wrong with it: the table's own
// name ("legions[3] 尖刺龟") leads every message.
class Fields {
 public:
  // The table, the problem list and the file name are held by reference and must outlive this
  // object. The label is a copy, since Name extends it.
  Fields(const toml::table& t, std::string where, std::vector<std::string>& problems, const std::string& file)
      : t_(t), where_(std::move(where)), problems_(problems), file_(file) {}
  // Reads the entry's name, which then names it in the messages that follow.
  void Name(std::string& out) {
    // The label grows only after the read, so a message about the name itself shows just the
    // position, such as legions[3].
    Text("name", out);
    where_ += " " + out;
  }

  // An absent optional key leaves out untouched, so the caller's initial value serves as the
  // default. The same holds for the other readers that take `required`, and a refused value is not
  // written either.
  void Int(const char* key, int& out, double min, double max, bool required = true) {
    const toml::node* n = Take(key, required);
    if (!n) return;
    // value_exact does no conversion: 3.0 or "3" is refused where a whole number is wanted.
    const auto v = n->value_exact<std::int64_t>();
    if (!v) return Bad(key, "a whole number");
    // The 64-bit value is compared before the cast, so a number too large for an int is reported
    // instead of cut down.
    if (*v < min || *v > max) return Bad(key, Range("a whole number", min, max));
    out = static_cast<int>(*v);
  }
  void Float(const char* key, float& out, double min, double max, bool required = true) {
    const toml::node* n = Take(key, required);
    if (!n) return;
    std::optional<double> v = n->value_exact<double>();
    // An exact read as a floating number rejects a plain 2, so whole numbers get a second try.
    if (!v)
      if (auto i = n->value_exact<std::int64_t>()) v = static_cast<double>(*i);
    if (!v) return Bad(key, "a number");
    if (*v < min || *v > max) return Bad(key, Range("a number", min, max));
    out = static_cast<float>(*v);
  }
  void Bool(const char* key, bool& out, bool required = true) {
    const toml::node* n = Take(key, required);
    if (!n) return;
    const auto v = n->value_exact<bool>();
    if (!v) return Bad(key, "true or false");
    out = *v;
  }
  void Text(const char* key, std::string& out, bool required = true) {
    const toml::node* n = Take(key, required);
    if (!n) return;
    const auto v = n->value_exact<std::string>();
    if (!v) return Bad(key, "a text");
    // Since empty texts are refused, an empty string in the tables means that the field was not
    // given or was reported. CheckHands and ModelNames skip on that basis.
    if (v->empty()) return Bad(key, "a text that is not empty");
    out = *v;
  }
  // A list of exactly out.size() numbers.
  template <std::size_t N>
  void Ints(const char* key, std::array<int, N>& out, double min, double max) {
    // List has already compared the length with N, so a->get(i) below finds an element for each i.
    const toml::array* a = List(key, N, true);
    if (!a) return;
    for (std::size_t i = 0; i < N; ++i) {
      const auto v = a->get(i)->value_exact<std::int64_t>();
      // One bad element ends the read with a single message for the whole list. The elements
      // before it are already written, so the array may be half filled.
      if (!v || *v < min || *v > max) return Bad(key, Listed(N, Range("whole numbers", min, max)));
      out[i] = static_cast<int>(*v);
    }
  }
  template <std::size_t N>
  void Floats(const char* key, std::array<float, N>& out, double min, double max, bool required = true) {
    const toml::array* a = List(key, N, required);
    if (!a) return;
    for (std::size_t i = 0; i < N; ++i) {
      std::optional<double> v = a->get(i)->value_exact<double>();
      // Whole numbers are accepted here as they are in Float, so [1, 0.5, 0] is a valid colour.
      if (!v)
        if (auto n = a->get(i)->value_exact<std::int64_t>()) v = static_cast<double>(*n);
      if (!v || *v < min || *v > max) return Bad(key, Listed(N, Range("numbers", min, max)));
      out[i] = static_cast<float>(*v);
    }
  }
  template <std::size_t N>
  void Texts(const char* key, std::array<std::string, N>& out, bool required = true) {
    const toml::array* a = List(key, N, required);
    if (!a) return;
    for (std::size_t i = 0; i < N; ++i) {
      const auto v = a->get(i)->value_exact<std::string>();
      if (!v || v->empty()) return Bad(key, Listed(N, "texts that are not empty"));
      out[i] = *v;
    }
  }
  // Red, green and blue, each from 0 to 1.
  void Colour(const char* key, std::array<float, 3>& out) { Floats(key, out, 0, 1); }
  // One of `names`, read as its position.
  void Choice(const char* key, int& out, const std::vector<std::string>& names, bool required = true) {
    const toml::node* n = Take(key, required);
    if (!n) return;
    const auto v = n->value_exact<std::string>();
    // If the value is not a text, the loop does not run at all and the message below reports it.
    for (std::size_t i = 0; v && i < names.size(); ++i)
      if (*v == names[i]) {
        out = static_cast<int>(i);
        return;
      }
    Bad(key, "one of " + Quoted(names));
  }
  // A list of one or more of `names`, each read as its position.
  void Choices(const char* key, std::vector<int>& out, const std::vector<std::string>& names) {
    const toml::node* n = Take(key, true);
    if (!n) return;
    const toml::array* a = n->as_array();
    if (!a || a->empty()) return Bad(key, "a list of one or more of " + Quoted(names));
    for (const toml::node& e : *a) {
      const auto v = e.value_exact<std::string>();
      std::size_t i = 0;
      while (v && i < names.size() && names[i] != *v) ++i;
      // i equal to names.size() means that the search ran off the end without a match.
      if (!v || i == names.size()) return Bad(key, "a list of one or more of " + Quoted(names));
      // Positions are appended in the file's order, so out should come in empty; a name listed
      // twice is stored twice.
      out.push_back(static_cast<int>(i));
    }
  }
  bool Has(const char* key) const { return t_.get(key) != nullptr; }
  // A field this entry may not have.
  void Refuse(const char* key, const std::string& why) {
    // Marked as read so that Done does not report the same field again as unknown.
    read_.insert(key);
    if (t_.get(key)) problems_.push_back(file_ + ": " + where_ + ": field \"" + key + "\" " + why);
  }
  void Problem(const std::string& what) { problems_.push_back(file_ + ": " + where_ + ": " + what); }
  // A field read elsewhere (a table of its own).
  void Known(const char* key) { read_.insert(key); }
  // Every field of the table that nobody read is unknown.
  void Done() {
    // Must run after all the reads. A misspelt required key therefore gives two messages: the
    // right name is missing and the written one is unknown.
    for (const auto& [k, node] : t_)
      if (!read_.count(std::string(k.str())))
        problems_.push_back(file_ + ": " + where_ + ": unknown field \"" + std::string(k.str()) + "\"");
  }

 private:
  const toml::node* Take(const char* key, bool required) {
    // Recorded before the look-up, so a field with a wrong type or range is reported for that
    // alone and not as unknown too.
    read_.insert(key);
    const toml::node* n = t_.get(key);
    if (!n && required) problems_.push_back(file_ + ": " + where_ + ": field \"" + key + "\" is missing");
    return n;
  }
  void Bad(const char* key, const std::string& wanted) {
    problems_.push_back(file_ + ": " + where_ + ": field \"" + key + "\" must be " + wanted);
  }
  const toml::array* List(const char* key, std::size_t n, bool required) {
    const toml::node* node = Take(key, required);
    if (!node) return nullptr;
    const toml::array* a = node->as_array();
    // A value that is no list and a list of the wrong length get the same message.
    if (!a || a->size() != n) {
      Bad(key, "a list of " + std::to_string(n));
      return nullptr;
    }
    return a;
  }
  static std::string Listed(std::size_t n, const std::string& what) { return "a list of " + std::to_string(n) + " " + what; }
  static std::string Quoted(const std::vector<std::string>& names) {
    std::string s;
    // The first name gets only an opening quote and later ones a comma before it, so main and off
    // become "main", "off".
    for (std::size_t i = 0; i < names.size(); ++i) s += (i ? ", \"" : "\"") + names[i] + "\"";
    return s;
  }
  static std::string Range(const char* what, double min, double max) {
    // A stream prints 0.1 as it stands, where std::to_string would give 0.100000.
    std::ostringstream s;
    s << what << " from " << min << " to " << max;
    return s.str();
  }

  const toml::table& t_;
  std::string where_;
  std::vector<std::string>& problems_;
  const std::string& file_;
  std::set<std::string> read_;
};

using Problems = std::vector<std::string>;

// Each entry of an array of tables, as "name[i]".
void EachEntry(const toml::table& root, const char* name, Problems& problems, const std::string& file,
               const std::function<void(Fields&, std::size_t)>& read) {
  // A missing section, one of the wrong type and an empty one are all reported here, so later
  // checks can pass over an empty table without a message of their own.
  const toml::node* n = root.get(name);
  if (!n) {
    problems.push_back(file + ": section [[" + std::string(name) + "]] is missing");
    return;
  }
  const toml::array* a = n->as_array();
  if (!a || !a->is_array_of_tables() || a->empty()) {
    problems.push_back(file + ": " + name + " must be a list of [[" + name + "]] entries");
    return;
  }
  for (std::size_t i = 0; i < a->size(); ++i) {
    // The dereference relies on the is_array_of_tables test above. A new Fields for each entry
    // keeps its label and its set of read keys apart from the others'.
    Fields f(*a->get(i)->as_table(), std::string(name) + "[" + std::to_string(i) + "]", problems, file);
    read(f, i);
    f.Done();
  }
}

// Reads a section that occurs once. An absent section and one that is not a table are reported
// alike, and in both cases read is not called, so the target keeps its initial values.
void OneTable(const toml::table& root, const char* name, Problems& problems, const std::string& file,
              const std::function<void(Fields&)>& read) {
  const toml::node* n = root.get(name);
  if (!n || !n->as_table()) {
    problems.push_back(file + ": section [" + std::string(name) + "] is missing");
    return;
  }
  Fields f(*n->as_table(), name, problems, file);
  read(f);
  f.Done();
}

// Reports the later of two equal names: if entries 0 and 2 share one, the message points to [2].
// Empty names are passed over, because Text has already complained about them.
template <class T>
void NamesOnce(const std::vector<T>& list, const char* section, Problems& problems, const std::string& file) {
  std::set<std::string> seen;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!list[i].name.empty() && !seen.insert(list[i].name).second)
      problems.push_back(file + ": " + section + "[" + std::to_string(i) + "] " + list[i].name + ": the name is given twice");
}

// Bands and steps are looked up in order: each one's bound must be above the one before.
template <class T>
void Rising(const std::vector<T>& list, int T::*bound, const char* section, const char* field, Problems& problems,
            const std::string& file) {
  // Comparing neighbours is enough to prove the whole list rises. Equal bounds fail as well: 10,
  // 20, 20 is reported at [2].
  for (std::size_t i = 1; i < list.size(); ++i)
    if (list[i].*bound <= list[i - 1].*bound)
      problems.push_back(file + ": " + section + "[" + std::to_string(i) + "]: field \"" + field +
                         "\" must be above the one before");
}

// The position here is the index into Content::clips, so the order must not change on its own.
constexpr const char* kClipKinds[6] = {"general_melee", "general_ranged", "soldier_melee",
                                       "soldier_ranged", "monster_melee", "monster_ranged"};
// The position is the attribute's number, from health at 0 to block at 8; Choice stores it and
// attributeNames is indexed by it.
constexpr const char* kAttributeKeys[kContentAttributes] = {
    "health", "attack", "defence", "critical", "critical_resistance", "accuracy", "dodge", "block_breaking", "block"};
const std::vector<std::string> kAttributeNames(std::begin(kAttributeKeys), std::end(kAttributeKeys));

// Builds the keys from a prefix: "general" reads general_money, general_gem and general_shown.
void ReadCost(Fields& f, const char* who, RecruitCost& cost) {
  const std::string w(who);
  f.Int((w + "_money").c_str(), cost.money, 0, kIntMax);
  f.Int((w + "_gem").c_str(), cost.gem, 0, kIntMax);
  f.Int((w + "_shown").c_str(), cost.shown, 0, kIntMax);
}

// Must stay in the order of SkillAction, because Read casts the position straight to that type.
const std::vector<std::string> kSkillActions = {"whirlwind", "sweep", "heal"};
constexpr const char* kPointKeys[kContentPointKinds] = {"constitution", "strength", "endurance"};

// Reads one equipment entry. The category comes before the weapon test because it decides which
// fields are required: weapons must have the combat fields, while for other kinds the same fields
// are refused by name, which explains more than "unknown field" would.
void ReadEquipment(Fields& f, EquipmentKind& e) {
  f.Name(e.name);
  f.Text("category", e.category);
  f.Int("slot", e.slot, 0, kContentAttributes - 1);
  f.Ints("grade_base", e.gradeBase, 0, kIntMax);
  f.Ints("quality_base", e.qualityBase, 0, kIntMax);
  static const char* const kWeaponFields[] = {"attack_speed", "attack_distance", "special", "special_by_grade",
                                              "special_effect", "main_hand", "ranged"};
  if (e.weapon()) {
    f.Float("attack_speed", e.attackSpeed, 0, 100);
    f.Float("attack_distance", e.attackDistance, 0.1, 100);
    f.Text("special", e.special);
    f.Floats("special_by_grade", e.specialByGrade, -1e6, 1e6);
    std::vector<std::string> effects = {"none", "faster"};
    effects.insert(effects.end(), kAttributeNames.begin(), kAttributeNames.end());
    int effect = 0;
    f.Choice("special_effect", effect, effects);
    e.specialEffect = effect == 0 ? SpecialEffect::None : effect == 1 ? SpecialEffect::Faster : SpecialEffect::Attribute;
    // Attributes start after "none" and "faster", so "critical" at position 5 becomes attribute 3;
    // the first two choices store -1.
    e.specialAttribute = effect >= 2 ? effect - 2 : -1;
    f.Text("main_hand", e.mainHand);
    f.Bool("ranged", e.ranged, false);
  } else {
    for (const char* key : kWeaponFields) f.Refuse(key, "belongs to weapons (category \"武器\") only");
  }
  if (f.Has("model") && f.Has("model_by_grade")) f.Problem("give either \"model\" or \"model_by_grade\", not both");
  std::string one;
  f.Text("model", one, false);
  // A single model is copied to all grades, while model_by_grade fills them one by one. Both are
  // optional, so an entry with neither keeps empty names.
  if (!one.empty()) e.models.fill(one);
  f.Texts("model_by_grade", e.models, false);
  f.Text("off_hand", e.offHand, false);
}

// Every hand an equipment kind names is a [[hands]] entry of that hand, and each hand holds
// exactly one model when nothing worn names another.
void CheckHands(const Content& c, const std::string& file, Problems& problems) {
  for (bool main : {true, false}) {
    int unarmed = 0;
    // The comparison counts as 0 or 1, so the sum is the number of unarmed entries for this hand.
    for (const HandKind& h : c.hands) unarmed += h.main == main && h.unarmed;
    // With no hands at all EachEntry has already reported the section, so this message would only
    // repeat it.
    if (!c.hands.empty() && unarmed != 1)
      problems.push_back(file + ": hands: the " + (main ? "main" : "off") +
                         " hand needs exactly one entry with unarmed = true, not " + std::to_string(unarmed));
  }
  for (std::size_t i = 0; i < c.equipment.size(); ++i) {
    const EquipmentKind& e = c.equipment[i];
    const std::pair<const std::string*, bool> named[] = {{&e.mainHand, true}, {&e.offHand, false}};
    for (const auto& [hand, main] : named) {
      if (hand->empty()) continue;
      const HandKind* h = c.Hand(*hand);
      // Naming an existing entry is not enough: an off-hand entry given as main_hand is refused
      // too.
      if (!h || h->main != main)
        problems.push_back(file + ": equipment[" + std::to_string(i) + "] " + e.name + ": field \"" +
                           (main ? "main_hand" : "off_hand") + "\" must name a [[hands]] entry of the " +
                           (main ? "main" : "off") + " hand, not \"" + *hand + "\"");
    }
  }
}

// Fills the whole Content in one pass. Checks that compare entries come after the sections they
// need: CheckHands, for one, runs once both equipment and hands are read. Nothing stops at a bad
// section, so the later ones are still read and reported.
void Read(Content& c, const toml::table& root, const std::string& file, Problems& problems) {
  static const std::set<std::string> kSections = {"attributes", "general", "points", "generals", "legions",
                                                  "skills", "recruit", "soldiers", "grades", "equipment",
                                                  "hands", "enemies", "rewards", "experience", "clips"};
  // Catches misspelt section names, which would otherwise be seen only as a missing section under
  // the right name.
  for (const auto& [k, node] : root)
    if (!kSections.count(std::string(k.str())))
      problems.push_back(file + ": unknown section \"" + std::string(k.str()) + "\"");

  OneTable(root, "attributes", problems, file, [&](Fields& f) {
    for (int a = 0; a < kContentAttributes; ++a) f.Text(kAttributeKeys[a], c.attributeNames[static_cast<std::size_t>(a)]);
  });
  OneTable(root, "general", problems, file, [&](Fields& f) {
    GeneralCommon& g = c.general;
    f.Int("hp_growth", g.hpGrowth, 0, kIntMax);
    f.Int("attack_growth", g.attackGrowth, 0, kIntMax);
    f.Int("defence_growth", g.defenceGrowth, 0, kIntMax);
    f.Int("attack_speed", g.attackSpeed, 0, 100);
    f.Int("attack_distance", g.attackDistance, 0, 100);
    f.Int("move_speed", g.moveSpeed, 0, 100);
    f.Text("role", g.role);
    f.Int("special_every", g.specialEvery, 1, kIntMax);
    f.Float("unarmed_attack_speed", g.unarmedAttackSpeed, 0, 100);
    f.Float("unarmed_attack_distance", g.unarmedAttackDistance, 0.1, 100);
  });
  OneTable(root, "points", problems, file, [&](Fields& f) {
    for (int k = 0; k < kContentPointKinds; ++k) {
      PointRule& p = c.points[static_cast<std::size_t>(k)];
      const std::string key = kPointKeys[k];
      f.Choice(key.c_str(), p.attribute, kAttributeNames);
      f.Int((key + "_per_point").c_str(), p.perPoint, 0, kIntMax);
    }
  });
  EachEntry(root, "generals", problems, file, [&](Fields& f, std::size_t) {
    // The entry is added before its fields are read, so a faulty one keeps its place and positions
    // in later messages match the file. The reference is used only within this call, as the next
    // emplace_back may move the vector's storage.
    GeneralKind& g = c.generals.emplace_back();
    f.Name(g.name);
    f.Text("special", g.special);
    f.Choices("special_growth", g.specialGrowth, kAttributeNames);
    f.Colour("colour", g.colour);
  });
  EachEntry(root, "legions", problems, file, [&](Fields& f, std::size_t) {
    LegionKind& l = c.legions.emplace_back();
    f.Name(l.name);
    f.Int("hp", l.hp, 0, kIntMax);
    f.Int("attack", l.attack, 0, kIntMax);
    f.Int("defence", l.defence, 0, kIntMax);
    f.Int("attack_speed", l.attackSpeed, 0, 100);
    f.Float("attack_distance", l.attackDistance, 0.1, 100);
    f.Int("move_speed", l.moveSpeed, 0, 100);
    f.Text("role", l.role);
    f.Bool("premium", l.premium);
    f.Text("model", l.model);
    f.Colour("colour", l.colour);
    f.Bool("developer", l.developer, false);
  });
  // A look at each neighbouring pair finds the break: normal, developer, normal is reported at
  // [2]. With the developer legions last, leaving them out does not shift the positions of the
  // others.
  for (std::size_t i = 1; i < c.legions.size(); ++i)
    if (c.legions[i - 1].developer && !c.legions[i].developer)
      problems.push_back(file + ": legions[" + std::to_string(i) + "] " + c.legions[i].name +
                         ": developer legions come after every other legion (a page's buttons follow the file's order)");
  EachEntry(root, "skills", problems, file, [&](Fields& f, std::size_t) {
    SkillKind& s = c.skills.emplace_back();
    f.Name(s.name);
    int action = 0;
    f.Choice("action", action, kSkillActions);
    // Safe to cast because Choice writes only positions of kSkillActions; after a refused text it
    // stays 0.
    s.action = static_cast<SkillAction>(action);
    f.Int("chance", s.chance, 0, 100);
    f.Int("value", s.value, 0, kIntMax);
    f.Text("description", s.description);
    f.Text("effect", s.effect);
    f.Float("effect_size", s.effectSize, 0.01, 100);
  });
  OneTable(root, "recruit", problems, file, [&](Fields& f) {
    ReadCost(f, "general", c.generalCost);
    ReadCost(f, "legion", c.legionCost);
  });
  OneTable(root, "soldiers", problems, file, [&](Fields& f) {
    f.Int("base", c.soldiers.base, 0, 1000);
    f.Int("per_levels", c.soldiers.perLevels, 1, kIntMax);
  });
  EachEntry(root, "grades", problems, file, [&](Fields& f, std::size_t) {
    GradeKind& g = c.grades.emplace_back();
    f.Text("prefix", g.prefix);
    f.Text("letter", g.letter);
    f.Colour("colour", g.colour);
  });
  // The count is checked only if the section exists, since EachEntry reports a missing one.
  if (root.get("grades") && c.grades.size() != kContentGrades)
    problems.push_back(file + ": grades must be " + std::to_string(kContentGrades) + " [[grades]] entries, D to S, not " +
                       std::to_string(c.grades.size()));
  EachEntry(root, "equipment", problems, file,
            [&](Fields& f, std::size_t) { ReadEquipment(f, c.equipment.emplace_back()); });
  EachEntry(root, "hands", problems, file, [&](Fields& f, std::size_t) {
    HandKind& h = c.hands.emplace_back();
    f.Name(h.name);
    int hand = 0;
    f.Choice("hand", hand, {"main", "off"});
    h.main = hand == 0;
    f.Text("model", h.model);
    f.Bool("unarmed", h.unarmed, false);
  });
  CheckHands(c, file, problems);
  OneTable(root, "enemies", problems, file, [&](Fields& f) {
    EnemyRules& e = c.enemies;
    // Builds one key per attribute, from health_per_floor to block_per_floor, and stores the value
    // at the attribute's number.
    for (int a = 0; a < 9; ++a) f.Int((std::string(kAttributeKeys[a]) + "_per_floor").c_str(), e.perFloor[a], 0, kIntMax);
    f.Float("melee_reach", e.meleeReach, 0.1, 100);
    f.Float("ranged_reach", e.rangedReach, 0.1, 100);
    f.Float("attack_speed", e.attackSpeed, 0.01, 100);
    f.Float("move_speed", e.moveSpeed, 0, 100);
    f.Int("ranged_every", e.rangedEvery, 1, 1000);
    f.Int("per_roster_entry", e.perRosterEntry, 0, 1000);
    f.Int("full_count", e.fullCount, 0, 10000);
    f.Int("full_from_floor", e.fullFromFloor, 1, kIntMax);
  });
  EachEntry(root, "rewards", problems, file, [&](Fields& f, std::size_t) {
    RewardBand& r = c.rewards.emplace_back();
    f.Int("to_floor", r.toFloor, 1, kIntMax);
    f.Int("reward", r.reward, 0, kIntMax);
    f.Int("chest_chance", r.chestChance, 0, 100);
    f.Int("chest_grade", r.chestGrade, -1, 4);
  });
  Rising(c.rewards, &RewardBand::toFloor, "rewards", "to_floor", problems, file);
  EachEntry(root, "experience", problems, file, [&](Fields& f, std::size_t) {
    ExperienceStep& s = c.experience.emplace_back();
    f.Int("to_level", s.toLevel, 1, kIntMax);
    f.Int("base", s.base, 0, kIntMax);
    f.Int("per_ten", s.perTen, 0, kIntMax);
  });
  Rising(c.experience, &ExperienceStep::toLevel, "experience", "to_level", problems, file);
  OneTable(root, "clips", problems, file, [&](Fields& f) {
    f.Float("idle", c.idleClip, 0.01, 60);
    f.Float("run", c.runClip, 0.01, 60);
    f.Float("victory", c.victoryClip, 0.01, 60);
    // The six sub-tables sit in the same table as idle, run and victory. They are read separately
    // below, so they are marked here to keep Done from calling them unknown.
    for (const char* kind : kClipKinds) f.Known(kind);
  });
  // A missing clips section gives null here and was reported by OneTable.
  if (const toml::table* clips = root["clips"].as_table()) {
    for (int k = 0; k < 6; ++k) {
      const toml::table* t = clips->get_as<toml::table>(kClipKinds[k]);
      if (!t) {
        problems.push_back(file + ": section [clips." + kClipKinds[k] + "] is missing");
        continue;
      }
      Fields f(*t, std::string("clips.") + kClipKinds[k], problems, file);
      ClipTiming& ct = c.clips[static_cast<std::size_t>(k)];
      f.Float("attack", ct.attack, 0.01, 60);
      f.Float("attack_impact", ct.attackImpact, 0, 60);
      f.Float("shot", ct.shot, 0.01, 60);
      f.Float("shot_release", ct.shotRelease, 0, 60);
      f.Float("skill", ct.skill, 0.01, 60);
      f.Float("skill_impact", ct.skillImpact, 0, 60);
      f.Float("death", ct.death, 0.01, 60);
      f.Done();
      // The moment may fall on the very end of a clip: an attack of 1.2 accepts an impact at 1.2
      // but not at 1.3.
      if (ct.attackImpact > ct.attack || ct.shotRelease > ct.shot || ct.skillImpact > ct.skill)
        problems.push_back(file + ": clips." + kClipKinds[k] + ": a clip's moment must lie within the clip");
    }
  }
  NamesOnce(c.generals, "generals", problems, file);
  NamesOnce(c.legions, "legions", problems, file);
  NamesOnce(c.skills, "skills", problems, file);
  NamesOnce(c.equipment, "equipment", problems, file);
  NamesOnce(c.hands, "hands", problems, file);
}

// Scans in file order and returns the first match or null. The pointer refers into the vector, so
// it lasts only as long as the Content that owns the list and until that list changes.
template <class T>
const T* ByName(const std::vector<T>& list, const std::string& name) {
  for (const T& entry : list)
    if (entry.name == name) return &entry;
  return nullptr;
}

}  // namespace

// Parses text, with name used only to label messages. A syntax error adds one problem with its
// line and returns an otherwise untouched Content, without a computed fingerprint. Problems found
// by Read do not stop it, so the fingerprint is still set.
Content Content::FromString(const std::string& text, const std::string& name, std::vector<std::string>& problems) {
  Content c;
  toml::table root;
  try {
    root = toml::parse(text, name);
  } catch (const toml::parse_error& e) {
    problems.push_back(name + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description()));
    return c;
  }
  Read(c, root, name, problems);
  // Mixes in the text byte by byte; the unsigned multiplication wraps by definition, so the result
  // is the same everywhere. It covers the raw text, so a changed comment or line ending counts as
  // a change too.
  std::uint64_t h = 1469598103934665603ull;
  // Unsigned, so bytes above 127, as in Chinese names, are not sign-extended before the xor.
  for (unsigned char ch : text) {
    h ^= ch;
    h *= 1099511628211ull;
  }
  c.fingerprint = h;
  return c;
}

Content Content::Load(const std::string& path, std::vector<std::string>& problems) {
  // Binary mode keeps line endings as they are in the file, so the same bytes give the same
  // fingerprint on each platform.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problems.push_back("content file " + path + " cannot be read");
    return {};
  }
  std::ostringstream text;
  text << in.rdbuf();
  return FromString(text.str(), path, problems);
}

const LegionKind* Content::Legion(const std::string& name) const { return ByName(legions, name); }

const GeneralKind* Content::General(const std::string& name) const { return ByName(generals, name); }

const EquipmentKind* Content::Equipment(const std::string& name) const { return ByName(equipment, name); }

const SkillKind* Content::Skill(const std::string& name) const { return ByName(skills, name); }

// Goes from the item's kind to its content entry; an item whose kind the content does not know
// counts as not ranged.
bool Content::Ranged(const DataGoods& item) const {
  const EquipmentKind* kind = Equipment(item.type种类.value_or(""));
  return kind && kind->weapon() && kind->ranged;
}

const HandKind* Content::Hand(const std::string& name) const { return ByName(hands, name); }

// CheckHands demands exactly one such entry for each hand, so with content that had no problems
// this does not return null.
const HandKind* Content::Unarmed(bool mainHand) const {
  for (const HandKind& h : hands)
    if (h.main == mainHand && h.unarmed) return &h;
  return nullptr;
}

// Weapons are passed over even if their slot number matches. When several other kinds share a
// slot, the first in the file wins.
const EquipmentKind* Content::SlotKind(int slot) const {
  for (const EquipmentKind& e : equipment)
    if (!e.weapon() && e.slot == slot) return &e;
  return nullptr;
}

// Two passes over the list, weapons and then the rest, each in file order: sword, belt, bow comes
// out as sword, bow, belt. GradeList builds the grade lists in this order.
std::vector<const EquipmentKind*> Content::EquipmentInGradeOrder() const {
  std::vector<const EquipmentKind*> out;
  for (bool weapons : {true, false})
    for (const EquipmentKind& e : equipment)
      if (e.weapon() == weapons) out.push_back(&e);
  return out;
}

// Pairs each model or effect name with a label of the same form as the problem messages, such as
// legions[2], the name and field "model", so that a bad name can be traced to its entry. An
// equipment kind with a single model appears once per grade, because that name was copied to all
// of them; empty names are left out for equipment.
std::vector<std::pair<std::string, std::string>> Content::ModelNames() const {
  std::vector<std::pair<std::string, std::string>> out;
  auto entry = [](const char* section, std::size_t i, const std::string& name, const char* field) {
    return std::string(section) + "[" + std::to_string(i) + "] " + name + ": field \"" + field + "\"";
  };
  for (std::size_t i = 0; i < legions.size(); ++i) out.emplace_back(entry("legions", i, legions[i].name, "model"), legions[i].model);
  for (std::size_t i = 0; i < skills.size(); ++i) out.emplace_back(entry("skills", i, skills[i].name, "effect"), skills[i].effect);
  for (std::size_t i = 0; i < equipment.size(); ++i)
    for (const std::string& m : equipment[i].models)
      if (!m.empty()) out.emplace_back(entry("equipment", i, equipment[i].name, "model"), m);
  for (std::size_t i = 0; i < hands.size(); ++i) out.emplace_back(entry("hands", i, hands[i].name, "model"), hands[i].model);
  return out;
}

// Keeps the file's order, which BuildCatalogue turns into template positions. The pointers refer
// into legions and last no longer than this Content.
std::vector<const LegionKind*> Content::RecruitableLegions(bool developer) const {
  std::vector<const LegionKind*> out;
  for (const LegionKind& l : legions)
    if (!l.developer || developer) out.push_back(&l);
  return out;
}

// Replaces the file name and keeps the folder: data/game.toml gives data/content.toml, and a bare
// file name gives content.toml in the working folder.
std::string ContentPathBeside(const std::string& configPath) {
  return (std::filesystem::path(configPath).parent_path() / "content.toml").string();
}
