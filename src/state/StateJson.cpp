#include "state/StateJson.h"

#include <cmath>
#include <concepts>
#include <limits>
#include <string_view>

#include "state/DataManager.h"

using nlohmann::json;

namespace {

// --- the fields of each record, in record order, named as in the record ------------------
// One list per record serves both directions, so a field can never be written under one
// name and read under another.

template <class P, class V>
  requires std::same_as<std::remove_const_t<P>, DataPlayer>
void Visit(P& p, V& v) {
  v("money", p.money)("gem", p.gem)("levelTeam", p.levelTeam)("exp", p.exp)("moTa最高层", p.moTa最高层)(
      "moTa当前层", p.moTa当前层)("vip", p.vip)("广告次数", p.广告次数);
}

template <class A, class V>
  requires std::same_as<std::remove_const_t<A>, DataAttribute>
void Visit(A& a, V& v) {
  v("attributeIndex", a.attributeIndex)("attribute", a.attribute)("attributeLevel", a.attributeLevel);
}

template <class G, class V>
  requires std::same_as<std::remove_const_t<G>, DataGoods>
void Visit(G& g, V& v) {
  v("type类型", g.type类型)("type种类", g.type种类)("isStackable", g.isStackable)("amount", g.amount)("name", g.name)(
      "level", g.level)("品阶", g.品阶)("品质", g.品质)("attributeIndex", g.attributeIndex)(
      "attributeBase品阶", g.attributeBase品阶)("attributeBase品质", g.attributeBase品质)("attribute", g.attribute)(
      "price", g.price)("attackSpeed", g.attackSpeed)("attackDistance", g.attackDistance)(
      "attribute特殊Type", g.attribute特殊Type)("attribute特殊", g.attribute特殊)("listAttribute附加", g.listAttribute附加)(
      "触发百分比", g.触发百分比)("伤害百分比", g.伤害百分比)("描述", g.描述);
}

template <class C, class V>
  requires std::same_as<std::remove_const_t<C>, DataCha>
void Visit(C& c, V& v) {
  v("name", c.name)("level", c.level)("体质", c.体质)("力量", c.力量)("耐力", c.耐力)("剩余点数", c.剩余点数)(
      "attackSpeed", c.attackSpeed)("attackDistance", c.attackDistance)("type攻击类型", c.type攻击类型)(
      "listAttribute", c.listAttribute)("listEquip", c.listEquip)("listSkill", c.listSkill)("is布阵", c.is布阵)(
      "x", c.x)("z", c.z)("is军团", c.is军团)("name军团", c.name军团)("品阶", c.品阶)("baseHP", c.baseHP)(
      "baseAT", c.baseAT)("baseDF", c.baseDF)("currentHP成长", c.currentHP成长)("currentAT成长", c.currentAT成长)(
      "currentDF成长", c.currentDF成长)("isChose", c.isChose);
}

template <class D, class V>
  requires std::same_as<std::remove_const_t<D>, DataVip>
void Visit(D& d, V& v) {
  v("vip", d.vip)("count", d.count)("type种类", d.type种类)("isAttribute", d.isAttribute)("is已领取", d.is已领取);
}

template <class R, class V>
  requires std::same_as<std::remove_const_t<R>, Data排行榜>
void Visit(R& r, V& v) {
  v("name", r.name)("level", r.level)("moTa层数", r.moTa层数)("vip", r.vip)("is有过记录", r.is有过记录);
}

// --- writing -----------------------------------------------------------------------------

// JSON has no NaN or infinities; they are written as these texts and read back from them.
constexpr std::string_view kNaN = "NaN", kInf = "Infinity", kNegInf = "-Infinity";

json Value(int i) { return i; }
json Value(bool b) { return b; }
json Value(const OptStr& s) { return s ? json(*s) : json(nullptr); }
json Value(float f) {
  // The double of a float is exact, and the writer prints the shortest text that reads back
  // as that double, so the float comes back bit for bit.
  if (std::isfinite(f)) return static_cast<double>(f);
  if (std::isnan(f)) return kNaN;
  return f > 0 ? kInf : kNegInf;
}
template <class T>
json Value(const ListRef<T>& list) {
  if (!list) return nullptr;
  json out = json::array();
  out.get_ref<json::array_t&>().reserve(list->size());
  for (const auto& entry : *list) out.push_back(entry ? ToJson(*entry) : json(nullptr));
  return out;
}
json Value(const Ref<StrList>& list) {
  if (!list) return nullptr;
  json out = json::array();
  for (const auto& entry : *list) out.push_back(Value(entry));
  return out;
}

struct Writer {
  json& out;
  template <class T>
  Writer& operator()(const char* name, const T& field) {
    out[name] = Value(field);
    return *this;
  }
};

template <class R>
json RecordJson(const R& r) {
  json out = json::object();
  Writer w{out};
  Visit(r, w);
  return out;
}

// --- reading -----------------------------------------------------------------------------

// Where a value sits, as a chain back to its save key; turned into text only for a message.
struct Where {
  const Where* up = nullptr;
  const char* name = nullptr;  // a member, or
  std::size_t index = 0;       // an array position when name is null

  std::string Text() const {
    std::string s = up ? up->Text() : std::string();
    if (name) {
      if (!s.empty()) s += '.';
      s += name;
    } else {
      s += '[' + std::to_string(index) + ']';
    }
    return s;
  }
  Where Member(const char* member) const { return Where{this, member, 0}; }
  Where At(std::size_t i) const { return Where{this, nullptr, i}; }
};

[[noreturn]] void Fail(const Where& w, const std::string& what) { throw StateFormatError(w.Text() + ": " + what); }

void Read(const json& j, const Where& w, int& out) {
  if (j.is_number_unsigned()) {
    auto u = j.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
      out = static_cast<int>(u);
      return;
    }
    Fail(w, "integer out of range");
  }
  if (j.is_number_integer()) {
    auto i = j.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) Fail(w, "integer out of range");
    out = static_cast<int>(i);
    return;
  }
  Fail(w, "expected integer");
}

void Read(const json& j, const Where& w, float& out) {
  if (j.is_number()) {
    double d = j.get<double>();
    out = static_cast<float>(d);
    if (!std::isfinite(out)) Fail(w, "number out of range");
    return;
  }
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s == kNaN) return void(out = std::numeric_limits<float>::quiet_NaN());
    if (s == kInf) return void(out = std::numeric_limits<float>::infinity());
    if (s == kNegInf) return void(out = -std::numeric_limits<float>::infinity());
  }
  Fail(w, "expected number");
}

void Read(const json& j, const Where& w, bool& out) {
  if (!j.is_boolean()) Fail(w, "expected true or false");
  out = j.get<bool>();
}

void Read(const json& j, const Where& w, OptStr& out) {
  if (j.is_null()) return void(out.reset());
  if (!j.is_string()) Fail(w, "expected text or null");
  out = j.get<std::string>();
}

template <class T>
void Read(const json& j, const Where& w, ListRef<T>& out);
void Read(const json& j, const Where& w, Ref<StrList>& out);

struct Reader {
  const json& in;
  const Where& where;
  template <class T>
  Reader& operator()(const char* name, T& field) {
    Where w = where.Member(name);
    auto it = in.find(name);
    if (it == in.end()) Fail(w, "missing");
    Read(*it, w, field);
    return *this;
  }
};

template <class R>
  requires requires(R& r, Reader& rd) { Visit(r, rd); }
void Read(const json& j, const Where& w, R& out) {
  if (!j.is_object()) Fail(w, "expected object");
  Reader r{j, w};
  Visit(out, r);
}

template <class T>
void Read(const json& j, const Where& w, ListRef<T>& out) {
  if (j.is_null()) return void(out.reset());
  if (!j.is_array()) Fail(w, "expected array or null");
  auto list = std::make_shared<List<T>>();
  list->reserve(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    const json& e = j[i];
    if (e.is_null()) {
      list->push_back(nullptr);
      continue;
    }
    Where ew = w.At(i);
    if (!e.is_object()) Fail(ew, "expected object or null");
    auto r = std::make_shared<T>();
    Read(e, ew, *r);
    list->push_back(std::move(r));
  }
  out = std::move(list);
}

void Read(const json& j, const Where& w, Ref<StrList>& out) {
  if (j.is_null()) return void(out.reset());
  if (!j.is_array()) Fail(w, "expected array or null");
  auto list = std::make_shared<StrList>(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) Read(j[i], w.At(i), (*list)[i]);
  out = std::move(list);
}

// --- the six save keys -------------------------------------------------------------------

// What the rest of the game relies on in each saved list: it must be there, lists that
// stand for slots keep their length, and rosters and rows hold no empty entries. A file that
// breaks these would crash the game later, far from the cause; it is refused here instead.
struct Shape {
  std::size_t length = 0;  // 0: any length
  bool entriesRequired = false;
};

Shape ShapeOf(const std::string& key) {
  if (key == "listPlayer") return {1, true};
  if (key == "listInventory") return {130, false};
  if (key == "listTeam" || key == "list军团") return {0, true};
  if (key == "list布阵") return {15, false};
  if (key == "listVip") return {20, true};
  throw StateFormatError("unknown save key: " + key);
}

void CheckShape(const std::string& key, const json& j, const Where& w) {
  Shape shape = ShapeOf(key);
  if (!j.is_array()) Fail(w, "expected array");
  if (shape.length && j.size() != shape.length)
    Fail(w, "expected " + std::to_string(shape.length) + " entries, found " + std::to_string(j.size()));
  if (shape.entriesRequired)
    for (std::size_t i = 0; i < j.size(); ++i)
      if (j[i].is_null()) Fail(w.At(i), "expected object, not an empty entry");
}

template <class L>
L ReadKey(const std::string& key, const json& j) {
  Where w{nullptr, key.c_str(), 0};
  CheckShape(key, j, w);
  L list;
  Read(j, w, list);
  return list;
}

}  // namespace

json ToJson(const DataPlayer& r) { return RecordJson(r); }
json ToJson(const DataCha& r) { return RecordJson(r); }
json ToJson(const DataGoods& r) { return RecordJson(r); }
json ToJson(const DataAttribute& r) { return RecordJson(r); }
json ToJson(const DataVip& r) { return RecordJson(r); }
json ToJson(const Data排行榜& r) { return RecordJson(r); }

json KeyToJson(const DataManager& dm, const std::string& key) {
  if (key == "listPlayer") return Value(dm.listPlayer);
  if (key == "listInventory") return Value(dm.listInventory);
  if (key == "listTeam") return Value(dm.listTeam);
  if (key == "list军团") return Value(dm.list军团);
  if (key == "list布阵") return Value(dm.list布阵);
  if (key == "listVip") return Value(dm.listVip);
  throw StateFormatError("unknown save key: " + key);
}

void KeyFromJson(DataManager& dm, const std::string& key, const json& j) {
  // Each list is read whole into a new object and swapped in only when all of it reads, so
  // a bad value never leaves a half-loaded list behind.
  if (key == "listPlayer") dm.listPlayer = ReadKey<ListRef<DataPlayer>>(key, j);
  else if (key == "listInventory") dm.listInventory = ReadKey<ListRef<DataGoods>>(key, j);
  else if (key == "listTeam") dm.listTeam = ReadKey<ListRef<DataCha>>(key, j);
  else if (key == "list军团") dm.list军团 = ReadKey<ListRef<DataCha>>(key, j);
  else if (key == "list布阵") dm.list布阵 = ReadKey<Ref<StrList>>(key, j);
  else if (key == "listVip") dm.listVip = ReadKey<ListRef<DataVip>>(key, j);
  else throw StateFormatError("unknown save key: " + key);
}

json StateToJson(const DataManager& dm) {
  json out = json::object();
  for (const std::string& key : DataManager::SaveKeys()) out[key] = KeyToJson(dm, key);
  return out;
}
