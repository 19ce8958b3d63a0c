// The stored text of the six lists, written and read without building a JSON tree.
//
// A full save is a few hundred kilobytes of JSON; going through a tree both ways costs
// several milliseconds. The writer here prints the records directly, members in field order.
// The reader takes exactly that form in one pass: compact or spaced, members in field order,
// texts without escapes. Anything else (another member order, escapes, a wrong type, a
// damaged text) is handed to the tree reader of StateJson.cpp, which accepts every valid
// form and words the errors, so both readers always agree on what a text means.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/Utf8.h"
#include "state/DataManager.h"
#include "state/RecordFields.h"
#include "state/StateJson.h"

using record_fields::Visit;

namespace {

bool ValidUtf8(std::string_view s) { return utf8::Valid(s); }

// --- writing -----------------------------------------------------------------------------

struct Text {
  std::string out;
  bool clean = true;  // false once a text was not valid UTF-8: the tree writer then replaces it

  void Str(std::string_view s) {
    if (!ValidUtf8(s)) clean = false;
    out += '"';
    std::size_t from = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      out.append(s, from, i - from);
      from = i + 1;
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default: {
          static const char* hex = "0123456789abcdef";
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        }
      }
    }
    out.append(s, from, s.size() - from);
    out += '"';
  }
};

void Write(Text& t, int i) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, i);
  t.out.append(buf, r.ptr);
}
void Write(Text& t, bool b) { t.out += b ? "true" : "false"; }
void Write(Text& t, float f) {
  if (std::isnan(f)) return t.Str("NaN");
  if (std::isinf(f)) return t.Str(f > 0 ? "Infinity" : "-Infinity");
  // The shortest text of the float's double reads back as that double, which is the float.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(f));
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  t.out += s;
  if (s.find_first_of(".e") == std::string_view::npos) t.out += ".0";
}
void Write(Text& t, const OptStr& s) {
  if (s) t.Str(*s);
  else t.out += "null";
}
template <class T>
void Write(Text& t, const ListRef<T>& list);
void Write(Text& t, const Ref<StrList>& list);

struct ObjectWriter {
  Text& t;
  bool first = true;
  template <class T>
  ObjectWriter& operator()(const char* name, const T& field) {
    t.out += first ? "\"" : ",\"";
    first = false;
    t.out += name;
    t.out += "\":";
    Write(t, field);
    return *this;
  }
};

template <class R>
  requires requires(const R& r, ObjectWriter& w) { Visit(r, w); }
void Write(Text& t, const R& record) {
  t.out += '{';
  ObjectWriter w{t};
  Visit(record, w);
  t.out += '}';
}

template <class T>
void Write(Text& t, const ListRef<T>& list) {
  if (!list) return void(t.out += "null");
  t.out += '[';
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (i) t.out += ',';
    if (const auto& e = (*list)[i]) Write(t, *e);
    else t.out += "null";
  }
  t.out += ']';
}

void Write(Text& t, const Ref<StrList>& list) {
  if (!list) return void(t.out += "null");
  t.out += '[';
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (i) t.out += ',';
    Write(t, (*list)[i]);
  }
  t.out += ']';
}

// --- reading the written form ------------------------------------------------------------

// Thrown when the text is not in the form the writer makes; the tree reader takes over.
struct NotWrittenForm {};

class Scan {
 public:
  explicit Scan(std::string_view s) : p_(s.data()), end_(s.data() + s.size()) {}

  [[noreturn]] static void Bail() { throw NotWrittenForm{}; }

  void Ws() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool Peek(char c) {
    Ws();
    return p_ < end_ && *p_ == c;
  }
  void Expect(char c) {
    if (!Peek(c)) Bail();
    ++p_;
  }
  bool Word(std::string_view w) {
    Ws();
    if (static_cast<std::size_t>(end_ - p_) < w.size() || std::memcmp(p_, w.data(), w.size()) != 0) return false;
    p_ += w.size();
    return true;
  }
  void Key(const char* name) {
    Expect('"');
    std::size_t n = std::strlen(name);
    if (static_cast<std::size_t>(end_ - p_) < n + 1 || std::memcmp(p_, name, n) != 0 || p_[n] != '"') Bail();
    p_ += n + 1;
    Expect(':');
  }
  std::string_view Str() {
    Expect('"');
    const char* from = p_;
    while (p_ < end_ && *p_ != '"') {
      auto c = static_cast<unsigned char>(*p_);
      if (c == '\\' || c < 0x20) Bail();
      ++p_;
    }
    if (p_ == end_) Bail();
    std::string_view s(from, static_cast<std::size_t>(p_ - from));
    ++p_;
    if (!ValidUtf8(s)) Bail();
    return s;
  }
  // A JSON number's text; integral tells whether it has neither fraction nor exponent.
  std::string_view Number(bool* integral) {
    Ws();
    const char* from = p_;
    if (p_ < end_ && *p_ == '-') ++p_;
    if (p_ == end_ || !Digit(*p_)) Bail();
    if (*p_ == '0') ++p_;
    else Digits();
    *integral = true;
    if (p_ < end_ && *p_ == '.') {
      *integral = false;
      ++p_;
      if (p_ == end_ || !Digit(*p_)) Bail();
      Digits();
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      *integral = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !Digit(*p_)) Bail();
      Digits();
    }
    return {from, static_cast<std::size_t>(p_ - from)};
  }
  bool AtEnd() {
    Ws();
    return p_ == end_;
  }

 private:
  static bool Digit(char c) { return c >= '0' && c <= '9'; }
  void Digits() {
    while (p_ < end_ && Digit(*p_)) ++p_;
  }
  const char* p_;
  const char* end_;
};

void Read(Scan& s, int& out) {
  bool integral;
  std::string_view n = s.Number(&integral);
  std::int64_t v;
  auto r = std::from_chars(n.data(), n.data() + n.size(), v);
  if (!integral || r.ec != std::errc() || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    Scan::Bail();
  out = static_cast<int>(v);
}

void Read(Scan& s, float& out) {
  if (s.Peek('"')) {
    std::string_view w = s.Str();
    if (w == "NaN") out = std::numeric_limits<float>::quiet_NaN();
    else if (w == "Infinity") out = std::numeric_limits<float>::infinity();
    else if (w == "-Infinity") out = -std::numeric_limits<float>::infinity();
    else Scan::Bail();
    return;
  }
  bool integral;
  std::string_view n = s.Number(&integral);
  double d;
  auto r = std::from_chars(n.data(), n.data() + n.size(), d);
  if (r.ec != std::errc()) Scan::Bail();
  out = static_cast<float>(d);
  if (!std::isfinite(out)) Scan::Bail();
}

void Read(Scan& s, bool& out) {
  if (s.Word("true")) out = true;
  else if (s.Word("false")) out = false;
  else Scan::Bail();
}

void Read(Scan& s, OptStr& out) {
  if (s.Word("null")) return void(out.reset());
  out.emplace(s.Str());
}

template <class T>
void Read(Scan& s, ListRef<T>& out);
void Read(Scan& s, Ref<StrList>& out);

struct ObjectReader {
  Scan& s;
  bool first = true;
  template <class T>
  ObjectReader& operator()(const char* name, T& field) {
    if (!first) s.Expect(',');
    first = false;
    s.Key(name);
    Read(s, field);
    return *this;
  }
};

template <class R>
  requires requires(R& r, ObjectReader& rd) { Visit(r, rd); }
void Read(Scan& s, R& out) {
  s.Expect('{');
  ObjectReader r{s};
  Visit(out, r);
  s.Expect('}');
}

// Calls entry() for each element of an array, or sets out to null for a null.
template <class Entry>
bool ReadArray(Scan& s, Entry&& entry) {
  if (s.Word("null")) return false;
  s.Expect('[');
  if (s.Peek(']')) return s.Expect(']'), true;
  do entry();
  while (s.Peek(',') && (s.Expect(','), true));
  s.Expect(']');
  return true;
}

template <class T>
void Read(Scan& s, ListRef<T>& out) {
  auto list = std::make_shared<List<T>>();
  bool present = ReadArray(s, [&] {
    if (s.Word("null")) return list->push_back(nullptr);
    auto r = std::make_shared<T>();
    Read(s, *r);
    list->push_back(std::move(r));
  });
  out = present ? std::move(list) : nullptr;
}

void Read(Scan& s, Ref<StrList>& out) {
  auto list = std::make_shared<StrList>();
  bool present = ReadArray(s, [&] { Read(s, list->emplace_back()); });
  out = present ? std::move(list) : nullptr;
}

template <class L>
std::size_t Entries(const L& list, bool* anyEmpty) {
  *anyEmpty = false;
  for (const auto& e : *list) *anyEmpty = *anyEmpty || !e;
  return list->size();
}

// Reads a whole key in the written form and checks its shape; throws NotWrittenForm otherwise.
template <class L>
L ReadWritten(const std::string& key, std::string_view text) {
  Scan s(text);
  L list;
  Read(s, list);
  if (!s.AtEnd() || !list) Scan::Bail();
  auto shape = record_fields::ShapeOf(key);
  bool anyEmpty;
  std::size_t n = Entries(list, &anyEmpty);
  if (!shape || (shape->length && n != shape->length) || (shape->entriesRequired && anyEmpty)) Scan::Bail();
  return list;
}

template <class L>
bool TryWritten(L& target, const std::string& key, std::string_view text) {
  try {
    target = ReadWritten<L>(key, text);
    return true;
  } catch (const NotWrittenForm&) {
    return false;
  }
}

}  // namespace

std::string KeyToText(const DataManager& dm, const std::string& key) {
  Text t;
  t.out.reserve(1024);
  if (key == "listPlayer") Write(t, dm.listPlayer);
  else if (key == "listInventory") Write(t, dm.listInventory);
  else if (key == "listTeam") Write(t, dm.listTeam);
  else if (key == "list军团") Write(t, dm.list军团);
  else if (key == "list布阵") Write(t, dm.list布阵);
  else if (key == "listVip") Write(t, dm.listVip);
  else throw StateFormatError("unknown save key: " + key);
  // A text that is not valid UTF-8 cannot be stored as it is; the tree writer replaces the
  // bad bytes, which keeps the rest of the save.
  if (!t.clean) return KeyToJson(dm, key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return std::move(t.out);
}

void KeyFromText(DataManager& dm, const std::string& key, std::string_view text, std::vector<std::string>* refused) {
  bool done = false;
  if (key == "listPlayer") done = TryWritten(dm.listPlayer, key, text);
  else if (key == "listInventory") done = TryWritten(dm.listInventory, key, text);
  else if (key == "listTeam") done = TryWritten(dm.listTeam, key, text);
  else if (key == "list军团") done = TryWritten(dm.list军团, key, text);
  else if (key == "list布阵") done = TryWritten(dm.list布阵, key, text);
  else if (key == "listVip") done = TryWritten(dm.listVip, key, text);
  else throw StateFormatError("unknown save key: " + key);
  if (done) return;

  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw StateFormatError(key + ": " + e.what());
  }
  KeyFromJson(dm, key, j, refused);
}
