/*
 * Keeps a battle as JSON text so that it can be fought again. ReplayOf copies the starting point
 * out of a BattleContext, ReplayToText writes it, and ReplayFromText reads it back and checks it.
 * The content itself is not stored, only its fingerprint, so whoever fights the replay supplies
 * the content pointer.
 */
#include "battle/BattleReplay.h"

#include <nlohmann/json.hpp>

#include "state/Content.h"
#include "state/StateJson.h"

using nlohmann::json;

// Names only the generals marked is布阵, in list order; null entries and generals without a name are
// skipped.
std::vector<std::string> BattleReplay::Generals() const {
  std::vector<std::string> names;
  if (records.listTeam)
    for (const Ref<DataCha>& g : *records.listTeam)
      if (g && g->is布阵 && g->name) names.push_back(*g->name);
  return names;
}

// The player record is copied as it stands at the call, so anything the battle has already paid in
// would be part of the copy. The stick readings and the outcome are not filled in here.
BattleReplay ReplayOf(const BattleContext& battle, float step, std::int64_t at) {
  BattleReplay r;
  r.at = at;
  r.seed = battle.Seed();
  r.step = step;
  r.content = battle.records.content ? battle.records.content->fingerprint : 0;
  r.records = Snapshot(battle.records);
  // A pointer means nothing once the replay is stored; the fingerprint above stands in for it.
  r.records.content = nullptr;
  return r;
}

namespace {

// An unset text is written as null, which keeps it distinct from an empty one; OptFrom reverses
// this.
json OptJson(const OptStr& s) { return s ? json(*s) : json(nullptr); }

OptStr OptFrom(const json& j) { return j.is_null() ? OptStr() : OptStr(j.get<std::string>()); }

// The player record is kept whole: the battle pays into it, and its highest floor decides
// how many enemies come.
DataPlayer PlayerFrom(const json& j) {
  // at() throws on a missing key, so an incomplete record fails the whole load instead of leaving
  // defaults behind.
  DataPlayer p;
  p.money = j.at("money").get<int>();
  p.gem = j.at("gem").get<int>();
  p.levelTeam = j.at("levelTeam").get<int>();
  p.exp = j.at("exp").get<int>();
  p.moTa最高层 = j.at("moTa最高层").get<int>();
  p.moTa当前层 = j.at("moTa当前层").get<int>();
  p.vip = j.at("vip").get<int>();
  p.广告次数 = j.at("广告次数").get<int>();
  return p;
}

// A float member within [lo, hi] (stick readings, the step): a double out of float's range
// would not even convert.
float FloatIn(const json& j, double lo, double hi) {
  const double v = j.get<double>();
  // The negated test also refuses NaN, and it runs before the cast: 1e300 is thrown out here and
  // never reaches the float conversion.
  if (!(v >= lo && v <= hi)) throw std::invalid_argument("a number out of range: " + j.dump());
  return static_cast<float>(v);
}

}  // namespace

std::string ReplayToText(const BattleReplay& r) {
  json stick = json::array();
  for (const StickSample& s : r.stick) stick.push_back({s.step, s.horizontal, s.vertical});
  const ReplayOutcome& o = r.outcome;
  // The two character lists are parsed back into JSON so that they nest as values rather than as
  // quoted text. The pending chests are not written.
  json j = {
      {"version", BattleReplay::kVersion},
      {"at", r.at},
      // As text: a 64-bit seed is not safe as a JSON number for every reader.
      {"seed", std::to_string(r.seed)},
      {"step", r.step},
      {"content", std::to_string(r.content)},
      {"type征途魔塔", OptJson(r.records.type征途魔塔)},
      {"层数", r.records.层数},
      {"camera跟随哪个武将", OptJson(r.records.camera跟随哪个武将)},
      {"player", ToJson(*r.records.player)},
      {"listTeam", json::parse(CharsToText(r.records.listTeam))},
      {"list军团", json::parse(CharsToText(r.records.list军团))},
      {"listEquipType种类", r.records.listEquipType种类},
      {"stick", stick},
      {"outcome",
       {{"decided", o.decided}, {"winner", o.winner}, {"steps", o.steps}, {"silver", o.silver}, {"exp", o.exp},
        {"chests", o.chests}}},
  };
  return j.dump();
}

bool ReplayFromText(std::string_view text, BattleReplay& out, std::string& error) {
  try {
    const json j = json::parse(text);
    const int version = j.at("version").get<int>();
    // Checked before the other fields are read, so a file with another layout is reported as a
    // version mismatch and not as some missing key.
    if (version != BattleReplay::kVersion) {
      error = "kept by another version of the game (" + std::to_string(version) + ")";
      return false;
    }
    // Filled as a local and moved into out only after the last check, so a failed load leaves the
    // caller's replay untouched.
    BattleReplay r;
    r.at = j.at("at").get<std::int64_t>();
    // stoull throws when the text does not start with a number or does not fit, which ends in the
    // handler below.
    r.seed = std::stoull(j.at("seed").get<std::string>());
    // The lower bound rules out a zero or negative step; 1/60, about 0.0167, is well inside.
    r.step = FloatIn(j.at("step"), 1e-4, 1.0);
    r.content = std::stoull(j.at("content").get<std::string>());
    r.records.type征途魔塔 = OptFrom(j.at("type征途魔塔"));
    r.records.层数 = j.at("层数").get<int>();
    r.records.camera跟随哪个武将 = OptFrom(j.at("camera跟随哪个武将"));
    r.records.player = std::make_shared<DataPlayer>(PlayerFrom(j.at("player")));
    // Turned back into text because CharsFromText reads text, not a JSON value.
    r.records.listTeam = CharsFromText(j.at("listTeam").dump());
    r.records.list军团 = CharsFromText(j.at("list军团").dump());
    r.records.listEquipType种类 = j.at("listEquipType种类").get<std::vector<std::string>>();
    for (const json& s : j.at("stick")) {
      // The size is checked first because the readings below are taken by index.
      if (!s.is_array() || s.size() != 3) throw std::invalid_argument("a stick reading is not [step, x, y]");
      r.stick.push_back({s[0].get<int>(), FloatIn(s[1], -1.0, 1.0), FloatIn(s[2], -1.0, 1.0)});
    }
    const json& o = j.at("outcome");
    r.outcome = {o.at("decided").get<bool>(), o.at("winner").get<std::string>(), o.at("steps").get<int>(),
                 o.at("silver").get<int>(),   o.at("exp").get<int>(),            o.at("chests").get<int>()};
    if (r.outcome.steps < 0) throw std::invalid_argument("a length out of range");
    // Generals() and Snapshot work on these lists, so a replay without them is refused here.
    if (!r.records.listTeam || !r.records.list军团) throw std::invalid_argument("no formation");
    out = std::move(r);
    return true;
  } catch (const std::exception& e) {
    // nlohmann's, the records' (StateFormatError) and the number readers' errors alike.
    error = e.what();
    return false;
  }
}
