#include "state/StateJson.h"

#include <cmath>
#include <concepts>
#include <limits>
#include <map>
#include <string_view>

#include "platform/core/Log.h"

#include "state/DataManager.h"
#include "state/RecordFields.h"

using nlohmann::json;

namespace {

using record_fields::Visit;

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

// Members that records of the list being read lack, with how often: a save written by
// another version of the game. Set while a key is read.
thread_local std::map<std::string, int>* tMissing = nullptr;
// Set while a save is loaded: a record that cannot be read is refused alone (its entry left
// empty, or, in a list whose entries may not be empty, the member alone left at its default),
// and why goes here. Unset, the first bad value refuses the whole key.
thread_local std::vector<std::string>* tRefused = nullptr;

// Reads one value; in a save being loaded, a value that cannot be read is refused and reset.
template <class T, class ReadFn>
bool ReadOrRefuse(T& out, ReadFn&& read) {
  if (!tRefused) {
    read();
    return true;
  }
  try {
    read();
    return true;
  } catch (const StateFormatError& e) {
    tRefused->push_back(e.what());
    out = T{};
    return false;
  }
}

struct Reader {
  const json& in;
  const Where& where;
  bool refuseMembers = false;  // a record that must stay: a bad member alone takes its default
  template <class T>
  Reader& operator()(const char* name, T& field) {
    Where w = where.Member(name);
    auto it = in.find(name);
    if (it == in.end()) {
      // The record keeps the member's default; only a value of the wrong type refuses it.
      if (tMissing) ++(*tMissing)[name];
      return *this;
    }
    if (refuseMembers)
      ReadOrRefuse(field, [&] { Read(*it, w, field); });
    else
      Read(*it, w, field);
    return *this;
  }
};

template <class R>
  requires requires(R& r, Reader& rd) { Visit(r, rd); }
void Read(const json& j, const Where& w, R& out, bool refuseMembers = false) {
  if (!j.is_object()) Fail(w, "expected object");
  Reader r{j, w, refuseMembers};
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
    Ref<T> r;
    ReadOrRefuse(r, [&] {
      if (!e.is_object()) Fail(ew, "expected object or null");
      r = std::make_shared<T>();
      Read(e, ew, *r);
    });
    list->push_back(std::move(r));
  }
  out = std::move(list);
}

// A saved list whose entries may not be empty (the player, the rosters, the VIP rows): a
// record keeps its place and a bad member alone takes its default.
template <class T>
void ReadRequired(const json& j, const Where& w, ListRef<T>& out) {
  auto list = std::make_shared<List<T>>();
  list->reserve(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    Where ew = w.At(i);
    if (!j[i].is_object()) Fail(ew, "expected object");
    auto r = std::make_shared<T>();
    Read(j[i], ew, *r, true);
    list->push_back(std::move(r));
  }
  out = std::move(list);
}

void Read(const json& j, const Where& w, Ref<StrList>& out) {
  if (j.is_null()) return void(out.reset());
  if (!j.is_array()) Fail(w, "expected array or null");
  auto list = std::make_shared<StrList>(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) ReadOrRefuse((*list)[i], [&] { Read(j[i], w.At(i), (*list)[i]); });
  out = std::move(list);
}

// --- the six save keys -------------------------------------------------------------------

void CheckShape(const std::string& key, const json& j, const Where& w) {
  auto known = record_fields::ShapeOf(key);
  if (!known) throw StateFormatError("unknown save key: " + key);
  record_fields::Shape shape = *known;
  if (!j.is_array()) Fail(w, "expected array");
  if (shape.length && j.size() != shape.length)
    Fail(w, "expected " + std::to_string(shape.length) + " entries, found " + std::to_string(j.size()));
  if (shape.entriesRequired)
    for (std::size_t i = 0; i < j.size(); ++i)
      if (j[i].is_null()) Fail(w.At(i), "expected object, not an empty entry");
}

template <class L>
L ReadKey(const std::string& key, const json& j, std::vector<std::string>* refused) {
  Where w{nullptr, key.c_str(), 0};
  CheckShape(key, j, w);
  std::map<std::string, int> missing;
  tMissing = &missing;
  tRefused = refused;
  L list;
  try {
    if constexpr (requires { ReadRequired(j, w, list); }) {
      if (refused && record_fields::ShapeOf(key)->entriesRequired)
        ReadRequired(j, w, list);
      else
        Read(j, w, list);
    } else {
      Read(j, w, list);
    }
  } catch (...) {
    tMissing = nullptr;
    tRefused = nullptr;
    throw;
  }
  tMissing = nullptr;
  tRefused = nullptr;
  for (const auto& [member, count] : missing)
    Log::Warn("saved {}: {} record(s) lack {}; they take its default", key, count, member);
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

void KeyFromJson(DataManager& dm, const std::string& key, const json& j, std::vector<std::string>* refused) {
  // Each list is read whole into a new object and swapped in only when all of it reads, so
  // a bad value never leaves a half-loaded list behind.
  if (key == "listPlayer") dm.listPlayer = ReadKey<ListRef<DataPlayer>>(key, j, refused);
  else if (key == "listInventory") dm.listInventory = ReadKey<ListRef<DataGoods>>(key, j, refused);
  else if (key == "listTeam") dm.listTeam = ReadKey<ListRef<DataCha>>(key, j, refused);
  else if (key == "list军团") dm.list军团 = ReadKey<ListRef<DataCha>>(key, j, refused);
  else if (key == "list布阵") dm.list布阵 = ReadKey<Ref<StrList>>(key, j, refused);
  else if (key == "listVip") dm.listVip = ReadKey<ListRef<DataVip>>(key, j, refused);
  else throw StateFormatError("unknown save key: " + key);
}

json StateToJson(const DataManager& dm) {
  json out = json::object();
  for (const std::string& key : DataManager::SaveKeys()) out[key] = KeyToJson(dm, key);
  return out;
}

std::string GoodsListToText(const ListRef<DataGoods>& list) { return Value(list).dump(); }

ListRef<DataGoods> GoodsListFromText(std::string_view text) {
  json j = json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) throw StateFormatError("not JSON");
  Where w{nullptr, "goods", 0};
  ListRef<DataGoods> list;
  // A damaged entry costs itself alone, as in a save being loaded.
  std::vector<std::string> refused;
  tRefused = &refused;
  try {
    Read(j, w, list);
  } catch (...) {
    tRefused = nullptr;
    throw;
  }
  tRefused = nullptr;
  for (const std::string& why : refused) Log::Warn("a kept item cannot be read ({}); it is dropped", why);
  return list;
}

json CharsToJson(const ListRef<DataCha>& list) { return Value(list); }

ListRef<DataCha> CharsFromJson(const json& j) {
  Where w{nullptr, "chars", 0};
  ListRef<DataCha> list;
  Read(j, w, list);
  return list;
}
