// The records' JSON, written and read directly, without a tree.
//
// A full save is a few hundred kilobytes of JSON and is written about once a second and
// read at every start; going through a general JSON tree both ways costs several
// milliseconds. The writer prints the records, members in field order. The reader pulls the
// text in one pass into the records, following the fields each record lists
// (RecordFields.h); it expects the next member to be the next field, so the game's own text
// costs one comparison per member, and looks a member up by name otherwise.
#include "state/StateJson.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>

#include "platform/core/JsonText.h"
#include "platform/core/Log.h"
#include "platform/core/Utf8.h"
#include "state/DataManager.h"
#include "state/RecordFields.h"

using nlohmann::json;
using record_fields::Visit;

namespace {

// JSON has no NaN or infinities; they are written as these texts and read back from them.
constexpr std::string_view kNaN = "NaN", kInf = "Infinity", kNegInf = "-Infinity";

// --- writing -----------------------------------------------------------------------------

struct Text {
  std::string out;

  void Str(std::string_view s) {
    // A text that is not valid UTF-8 cannot be stored as it is: each broken byte becomes
    // U+FFFD, which keeps the rest of the text and of the save.
    if (!utf8::Valid(s)) {
      std::string clean;
      for (std::size_t i = 0; i < s.size();) {
        const utf8::Char c = utf8::At(s, i);
        if (c.length) clean.append(s, i, c.length);
        else clean += "\xEF\xBF\xBD";
        i += c.length ? c.length : 1;
      }
      return Escaped(clean);
    }
    Escaped(s);
  }

 private:
  void Escaped(std::string_view s) { jsontext::AppendString(out, s); }
};

void Write(Text& t, int i) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, i);
  t.out.append(buf, r.ptr);
}
void Write(Text& t, bool b) { t.out += b ? "true" : "false"; }
void Write(Text& t, float f) {
  if (std::isnan(f)) return t.Str(kNaN);
  if (std::isinf(f)) return t.Str(f > 0 ? kInf : kNegInf);
  // The double of a float is exact, and the shortest text of that double reads back as it,
  // so the float comes back bit for bit.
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

template <class V>
std::string TextOf(const V& value, std::size_t reserve = 256) {
  Text t;
  t.out.reserve(reserve);
  Write(t, value);
  return std::move(t.out);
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

// A value of valid JSON that does not have the records' shape. In a save being loaded it
// may cost its record alone; a text that is not JSON is a plain StateFormatError, which
// always refuses the whole key.
struct BadValue : StateFormatError {
  using StateFormatError::StateFormatError;
};

class Reader;

// The fields of one record kind, in field order, for reading members by name.
template <class R>
struct Fields {
  using ReadFn = void (*)(Reader&, const Where&, void*);
  using ResetFn = void (*)(void*);
  struct Field {
    const char* name;
    std::string_view key;
    ReadFn read;
    ResetFn reset;
  };
  std::vector<Field> list;

  // The field named key; -1 if none.
  int Find(std::string_view key) const {
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].key == key) return static_cast<int>(i);
    return -1;
  }
};

template <class R>
const Fields<R>& FieldsOf();

// A record is read with a bit per field that it holds.
constexpr std::size_t kMaxFields = 64;

// Where each field of one record lies, in field order.
struct PointerCollector {
  void** at;
  std::size_t n = 0;
  template <class T>
  PointerCollector& operator()(const char*, T& field) {
    at[n++] = &field;
    return *this;
  }
};

class Reader {
 public:
  Reader(std::string_view text, std::string root, std::vector<std::string>* refused)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), root_(std::move(root)),
        refused_(refused) {}

  const std::string& Root() const { return root_; }
  const std::map<std::string, int>& Missing() const { return missing_; }

  void Ws() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  // Whether the next value starts with c (whitespace skipped).
  bool Next(char c) {
    Ws();
    return p_ < end_ && *p_ == c;
  }
  bool Null() {
    if (!Next('n')) return false;
    Literal("null");
    return true;
  }
  void End() {
    Ws();
    if (p_ != end_) Broken("more after the end of the value");
  }

  // The text is not JSON here: the whole key is refused.
  [[noreturn]] void Broken(const char* what) const {
    throw StateFormatError(root_ + ": not JSON at byte " + std::to_string(p_ - begin_) + ": " + what);
  }
  // The value at w is JSON of the wrong shape. A text that is not JSON further on is still
  // the first fault, as it is for a reader that parses the whole text first.
  [[noreturn]] void Fail(const Where& w, const std::string& what) {
    CheckWholeText();
    throw BadValue(w.Text() + ": " + what);
  }

  // Reads one value with read; in a save being loaded, a value of the wrong shape is refused
  // alone: reset gives what holds it its default, why is kept, and reading goes on after the
  // value.
  template <class ReadFn, class ResetFn>
  void Refusable(ReadFn&& read, ResetFn&& reset) {
    if (!refused_) return read();
    Ws();
    const char* start = p_;
    try {
      read();
    } catch (const BadValue& e) {
      refused_->push_back(e.what());
      reset();
      p_ = start;
      SkipValue();
    }
  }
  template <class T, class ReadFn>
  void ReadOrRefuse(T& out, ReadFn&& read) {
    Refusable(read, [&] { out = T{}; });
  }
  bool Refusing() const { return refused_ != nullptr; }

  void Read(const Where& w, int& out) {
    if (!NumberAhead()) Fail(w, "expected integer");
    // Most numbers are short integers, summed up while they are scanned.
    const char* from = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    std::int64_t v = 0;
    const char* digits = p_;
    while (p_ < end_ && Digit(*p_) && p_ - digits < 11) v = v * 10 + (*p_++ - '0');
    const bool plain = p_ > digits && (*digits != '0' || p_ - digits == 1) &&
                       (p_ == end_ || (*p_ != '.' && *p_ != 'e' && *p_ != 'E' && !Digit(*p_)));
    if (!plain) {
      // Anything else is checked as JSON first: a fraction or an exponent is no integer.
      p_ = from;
      bool integral;
      Number(&integral);
      if (!integral) Fail(w, "expected integer");
      Fail(w, "integer out of range");  // more digits than any int has
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) Fail(w, "integer out of range");
    out = static_cast<int>(v);
  }

  void Read(const Where& w, float& out) {
    if (Next('"')) {
      std::string_view s = String();
      if (s == kNaN) return void(out = std::numeric_limits<float>::quiet_NaN());
      if (s == kInf) return void(out = std::numeric_limits<float>::infinity());
      if (s == kNegInf) return void(out = -std::numeric_limits<float>::infinity());
      Fail(w, "expected number");
    }
    if (!NumberAhead()) Fail(w, "expected number");
    bool integral;
    out = static_cast<float>(Double(Number(&integral)));
    if (!std::isfinite(out)) Fail(w, "number out of range");
  }

  void Read(const Where& w, bool& out) {
    if (Next('t')) return Literal("true"), void(out = true);
    if (Next('f')) return Literal("false"), void(out = false);
    Fail(w, "expected true or false");
  }

  void Read(const Where& w, OptStr& out) {
    if (Null()) return void(out.reset());
    if (!Next('"')) Fail(w, "expected text or null");
    std::string_view s = String();
    if (s.data() == scratch_.data()) out = std::move(scratch_);
    else out.emplace(s);
  }

  template <class T>
  void Read(const Where& w, ListRef<T>& out) {
    if (Null()) return void(out.reset());
    if (!Next('[')) Fail(w, "expected array or null");
    auto list = std::make_shared<List<T>>();
    Elements([&](std::size_t i) {
      if (Null()) return list->push_back(nullptr);
      const Where ew = w.At(i);
      Ref<T> r;
      ReadOrRefuse(r, [&] {
        if (!Next('{')) Fail(ew, "expected object or null");
        r = std::make_shared<T>();
        Record(ew, *r, false);
      });
      list->push_back(std::move(r));
    });
    out = std::move(list);
  }

  void Read(const Where& w, Ref<StrList>& out) {
    if (Null()) return void(out.reset());
    if (!Next('[')) Fail(w, "expected array or null");
    auto list = std::make_shared<StrList>();
    Elements([&](std::size_t i) {
      OptStr& s = list->emplace_back();
      ReadOrRefuse(s, [&] { Read(w.At(i), s); });
    });
    out = std::move(list);
  }

  // The members of one record. refuseMembers (a record that must stay in its list): a bad
  // member alone takes its default.
  template <class R>
  void Record(const Where& w, R& out, bool refuseMembers) {
    const Fields<R>& fields = FieldsOf<R>();
    void* at[kMaxFields];
    PointerCollector collect{at};
    Visit(out, collect);

    std::uint64_t seen = 0;
    std::size_t next = 0;
    Expect('{');
    if (!Next('}')) {
      do {
        Ws();
        int i;
        if (next < fields.list.size() && Quoted(fields.list[next].key)) {
          i = static_cast<int>(next);
        } else {
          if (p_ == end_ || *p_ != '"') Broken("expected a member name");
          i = fields.Find(String());
        }
        Expect(':');
        if (i < 0) {
          SkipValue();
          continue;
        }
        const auto& field = fields.list[static_cast<std::size_t>(i)];
        seen |= std::uint64_t{1} << i;
        next = static_cast<std::size_t>(i) + 1;
        const Where mw = w.Member(field.name);
        void* value = at[i];
        if (refuseMembers)
          Refusable([&] { field.read(*this, mw, value); }, [&] { field.reset(value); });
        else
          field.read(*this, mw, value);
      } while (Comma('}'));
    }
    Expect('}');
    // The record keeps the default of a member it lacks: a save from another version.
    for (std::size_t i = 0; i < fields.list.size(); ++i)
      if (!(seen & (std::uint64_t{1} << i))) ++missing_[fields.list[i].name];
  }

  // Calls element(i) for each element of the array ahead.
  template <class Element>
  void Elements(Element&& element) {
    Expect('[');
    if (Next(']')) return void(++p_);
    std::size_t i = 0;
    do element(i++);
    while (Comma(']'));
    Expect(']');
  }

 private:
  // After a member or element: true for a comma, false before close.
  bool Comma(char close) {
    Ws();
    if (p_ < end_ && *p_ == ',') return ++p_, true;
    if (p_ < end_ && *p_ == close) return false;
    Broken(close == '}' ? "expected ',' or '}'" : "expected ',' or ']'");
  }
  void Expect(char c) {
    if (!Next(c)) {
      const char what[] = {'e', 'x', 'p', 'e', 'c', 't', 'e', 'd', ' ', '\'', c, '\'', 0};
      Broken(what);
    }
    ++p_;
  }
  void Literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
      Broken("expected a value");
    p_ += word.size();
  }
  // Steps over "word" when it is next, as the writer writes it: no escapes, so the bytes are
  // the text.
  bool Quoted(std::string_view word) {
    const std::size_t n = word.size();
    if (static_cast<std::size_t>(end_ - p_) < n + 2 || p_[0] != '"' || p_[n + 1] != '"' ||
        std::memcmp(p_ + 1, word.data(), n) != 0)
      return false;
    p_ += n + 2;
    return true;
  }
  bool NumberAhead() {
    Ws();
    return p_ < end_ && (*p_ == '-' || Digit(*p_));
  }
  static bool Digit(char c) { return c >= '0' && c <= '9'; }
  void Digits() {
    while (p_ < end_ && Digit(*p_)) ++p_;
  }
  // The text of a JSON number; integral tells whether it has neither fraction nor exponent.
  std::string_view Number(bool* integral) {
    Ws();
    const char* from = p_;
    if (p_ < end_ && *p_ == '-') ++p_;
    if (p_ == end_ || !Digit(*p_)) Broken("expected a digit");
    if (*p_ == '0') ++p_;
    else Digits();
    *integral = true;
    if (p_ < end_ && *p_ == '.') {
      *integral = false;
      ++p_;
      if (p_ == end_ || !Digit(*p_)) Broken("expected a digit after the point");
      Digits();
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      *integral = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !Digit(*p_)) Broken("expected a digit in the exponent");
      Digits();
    }
    return {from, static_cast<std::size_t>(p_ - from)};
  }
  // A valid JSON number as a double; beyond the doubles it is an infinity or a zero.
  static double Double(std::string_view n) {
    double d = 0;
    auto r = std::from_chars(n.data(), n.data() + n.size(), d);
    if (r.ec != std::errc::result_out_of_range) return d;
    // Where the first significant digit stands, as a power of ten, says which way it fell.
    const bool negative = n.front() == '-';
    std::size_t i = negative ? 1 : 0;
    long long power = 0;
    bool found = false;
    for (; i < n.size() && Digit(n[i]); ++i) {
      found = found || n[i] != '0';
      if (found) ++power;  // one more digit before the point
    }
    if (i < n.size() && n[i] == '.')
      for (++i; i < n.size() && Digit(n[i]); ++i) {
        if (found) continue;
        --power;  // one more zero after the point
        found = n[i] != '0';
      }
    long long exponent = 0;
    if (i < n.size()) {
      ++i;  // the e
      const bool down = n[i] == '-';
      if (n[i] == '+' || n[i] == '-') ++i;
      for (; i < n.size(); ++i) exponent = std::min(exponent * 10 + (n[i] - '0'), 1'000'000'000LL);
      if (down) exponent = -exponent;
    }
    const double magnitude = power + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
  }

  // The text of the string ahead (the quote is next): a view of the stored text when it has
  // no escapes, else of scratch_.
  std::string_view String() {
    Expect('"');
    const char* from = p_;
    while (p_ < end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        std::string_view s(from, static_cast<std::size_t>(p_ - from));
        if (!utf8::Valid(s)) Broken("a text that is not valid UTF-8");
        ++p_;
        return s;
      }
      if (c == '\\' || c < 0x20) break;
      ++p_;
    }
    scratch_.assign(from, p_);
    for (;;) {
      if (p_ == end_) Broken("a text without its closing quote");
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') break;
      if (c < 0x20) Broken("a control character in a text");
      ++p_;
      if (c != '\\') {
        scratch_ += static_cast<char>(c);
        continue;
      }
      if (p_ == end_) Broken("a text without its closing quote");
      switch (*p_++) {
        case '"': scratch_ += '"'; break;
        case '\\': scratch_ += '\\'; break;
        case '/': scratch_ += '/'; break;
        case 'b': scratch_ += '\b'; break;
        case 'f': scratch_ += '\f'; break;
        case 'n': scratch_ += '\n'; break;
        case 'r': scratch_ += '\r'; break;
        case 't': scratch_ += '\t'; break;
        case 'u': Unicode(); break;
        default: --p_, Broken("an unknown escape in a text");
      }
    }
    if (!utf8::Valid(scratch_)) Broken("a text that is not valid UTF-8");
    ++p_;
    return scratch_;
  }
  unsigned Hex4() {
    unsigned v = 0;
    for (int k = 0; k < 4; ++k, ++p_) {
      if (p_ == end_) Broken("a \\u escape cut short");
      const char c = *p_;
      const int d = Digit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) Broken("a \\u escape with a letter that is not hexadecimal");
      v = v * 16 + static_cast<unsigned>(d);
    }
    return v;
  }
  void Unicode() {
    char32_t cp = Hex4();
    if (cp >= 0xDC00 && cp <= 0xDFFF) Broken("a \\u escape of a lone low surrogate");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') Broken("a high surrogate without its low surrogate");
      p_ += 2;
      const char32_t low = Hex4();
      if (low < 0xDC00 || low > 0xDFFF) Broken("a high surrogate without its low surrogate");
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    char buf[4];
    const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), reinterpret_cast<utf8proc_uint8_t*>(buf));
    scratch_.append(buf, static_cast<std::size_t>(n));
  }

  // Steps over one value of any kind, checking that it is JSON; nesting goes on a stack of
  // its own, so that no depth of brackets can exhaust the call stack.
  void SkipValue() {
    std::string open;
    for (;;) {
      Ws();
      if (p_ == end_) Broken("expected a value");
      const char c = *p_;
      bool closed = true;  // the value ahead is complete once stepped over
      if (c == '{' || c == '[') {
        ++p_;
        if (Next(c == '{' ? '}' : ']')) {
          ++p_;
        } else {
          open += c;
          if (c == '{') MemberName();
          closed = false;
        }
      } else if (c == '"') {
        String();
      } else if (c == 't') {
        Literal("true");
      } else if (c == 'f') {
        Literal("false");
      } else if (c == 'n') {
        Literal("null");
      } else if (NumberAhead()) {
        bool integral;
        Number(&integral);
      } else {
        Broken("expected a value");
      }
      if (!closed) continue;
      for (;;) {
        if (open.empty()) return;
        const char close = open.back() == '{' ? '}' : ']';
        if (Comma(close)) {
          if (open.back() == '{') MemberName();
          break;
        }
        ++p_;
        open.pop_back();
      }
    }
  }
  void MemberName() {
    Ws();
    if (p_ == end_ || *p_ != '"') Broken("expected a member name");
    String();
    Expect(':');
  }
  // Before a value of the wrong shape is reported: a text that is not JSON is refused as such.
  void CheckWholeText() {
    if (wholeTextChecked_) return;
    const char* at = p_;
    p_ = begin_;
    SkipValue();
    End();
    p_ = at;
    wholeTextChecked_ = true;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  std::string root_;
  std::vector<std::string>* refused_;
  std::string scratch_;
  std::map<std::string, int> missing_;
  bool wholeTextChecked_ = false;
};

template <class R>
struct FieldLister {
  Fields<R>& out;
  template <class T>
  FieldLister& operator()(const char* name, T&) {
    out.list.push_back({name, name, [](Reader& r, const Where& w, void* p) { r.Read(w, *static_cast<T*>(p)); },
                        [](void* p) { *static_cast<T*>(p) = T{}; }});
    return *this;
  }
};

template <class R>
const Fields<R>& FieldsOf() {
  static const Fields<R> fields = [] {
    Fields<R> f;
    R prototype;
    FieldLister<R> lister{f};
    Visit(prototype, lister);
    if (f.list.size() > kMaxFields) throw std::logic_error("a record with more fields than the reader marks");
    return f;
  }();
  return fields;
}

// Lists that stand for slots keep their length.
void CheckLength(Reader& r, const Where& w, const record_fields::Shape& shape, std::size_t size) {
  if (shape.length && size != shape.length)
    r.Fail(w, "expected " + std::to_string(shape.length) + " entries, found " + std::to_string(size));
}

// Reads a whole save key and checks its shape.
template <class T>
ListRef<T> ReadKeyRecords(Reader& r, const Where& w, const record_fields::Shape& shape) {
  if (!r.Next('[')) r.Fail(w, "expected array");
  auto list = std::make_shared<List<T>>();
  r.Elements([&](std::size_t i) {
    const Where ew = w.At(i);
    if (r.Null()) {
      if (shape.entriesRequired) r.Fail(ew, "expected object, not an empty entry");
      return list->push_back(nullptr);
    }
    Ref<T> rec;
    if (shape.entriesRequired && r.Refusing()) {
      if (!r.Next('{')) r.Fail(ew, "expected object");
      rec = std::make_shared<T>();
      r.Record(ew, *rec, true);
    } else {
      r.ReadOrRefuse(rec, [&] {
        if (!r.Next('{')) r.Fail(ew, "expected object or null");
        rec = std::make_shared<T>();
        r.Record(ew, *rec, false);
      });
    }
    list->push_back(std::move(rec));
  });
  CheckLength(r, w, shape, list->size());
  return list;
}

Ref<StrList> ReadKeyTexts(Reader& r, const Where& w, const record_fields::Shape& shape) {
  if (!r.Next('[')) r.Fail(w, "expected array");
  Ref<StrList> list;
  r.Read(w, list);
  CheckLength(r, w, shape, list->size());
  return list;
}

// Reads the text of one key into a fresh list, then swaps it in: a refused key never leaves
// a half-loaded list behind, nor refusals for a key that is refused whole.
template <class L, class ReadFn>
void LoadKey(L& target, const std::string& key, std::string_view text, std::vector<std::string>* refused,
             ReadFn&& read) {
  std::vector<std::string> refusedHere;
  Reader r(text, key, refused ? &refusedHere : nullptr);
  const Where w{nullptr, r.Root().c_str(), 0};
  L list = read(r, w, *record_fields::ShapeOf(key));
  r.End();
  target = std::move(list);
  if (refused) refused->insert(refused->end(), refusedHere.begin(), refusedHere.end());
  for (const auto& [member, count] : r.Missing())
    Log::Warn("saved {}: {} record(s) lack {}; they take its default", key, count, member);
}

template <class T>
ListRef<T> ReadLooseList(std::string_view text, const char* root, std::vector<std::string>* refused) {
  Reader r(text, root, refused);
  const Where w{nullptr, root, 0};
  ListRef<T> list;
  r.Read(w, list);
  r.End();
  return list;
}

}  // namespace

std::string KeyToText(const DataManager& dm, const std::string& key) {
  constexpr std::size_t kReserve = 1024;
  if (key == "listPlayer") return TextOf(dm.listPlayer, kReserve);
  if (key == "listInventory") return TextOf(dm.listInventory, kReserve);
  if (key == "listTeam") return TextOf(dm.listTeam, kReserve);
  if (key == "list军团") return TextOf(dm.list军团, kReserve);
  if (key == "list布阵") return TextOf(dm.list布阵, kReserve);
  if (key == "listVip") return TextOf(dm.listVip, kReserve);
  throw StateFormatError("unknown save key: " + key);
}

void KeyFromText(DataManager& dm, const std::string& key, std::string_view text, std::vector<std::string>* refused) {
  if (key == "listPlayer") LoadKey(dm.listPlayer, key, text, refused, ReadKeyRecords<DataPlayer>);
  else if (key == "listInventory") LoadKey(dm.listInventory, key, text, refused, ReadKeyRecords<DataGoods>);
  else if (key == "listTeam") LoadKey(dm.listTeam, key, text, refused, ReadKeyRecords<DataCha>);
  else if (key == "list军团") LoadKey(dm.list军团, key, text, refused, ReadKeyRecords<DataCha>);
  else if (key == "list布阵") LoadKey(dm.list布阵, key, text, refused, ReadKeyTexts);
  else if (key == "listVip") LoadKey(dm.listVip, key, text, refused, ReadKeyRecords<DataVip>);
  else throw StateFormatError("unknown save key: " + key);
}

std::string GoodsListToText(const ListRef<DataGoods>& list) { return TextOf(list); }

ListRef<DataGoods> GoodsListFromText(std::string_view text) {
  // A damaged entry costs itself alone, as in a save being loaded.
  std::vector<std::string> refused;
  ListRef<DataGoods> list = ReadLooseList<DataGoods>(text, "goods", &refused);
  for (const std::string& why : refused) Log::Warn("a kept item cannot be read ({}); it is dropped", why);
  return list;
}

std::string CharsToText(const ListRef<DataCha>& list) { return TextOf(list); }

ListRef<DataCha> CharsFromText(std::string_view text) { return ReadLooseList<DataCha>(text, "chars", nullptr); }

json ToJson(const DataPlayer& r) { return json::parse(TextOf(r)); }
json ToJson(const DataCha& r) { return json::parse(TextOf(r)); }
json ToJson(const DataGoods& r) { return json::parse(TextOf(r)); }
json ToJson(const DataAttribute& r) { return json::parse(TextOf(r)); }
json ToJson(const DataVip& r) { return json::parse(TextOf(r)); }
json ToJson(const Data排行榜& r) { return json::parse(TextOf(r)); }

json KeyToJson(const DataManager& dm, const std::string& key) { return json::parse(KeyToText(dm, key)); }

void KeyFromJson(DataManager& dm, const std::string& key, const json& j, std::vector<std::string>* refused) {
  KeyFromText(dm, key, j.dump(-1, ' ', false, json::error_handler_t::replace), refused);
}

json StateToJson(const DataManager& dm) {
  json out = json::object();
  for (const std::string& key : DataManager::SaveKeys()) out[key] = KeyToJson(dm, key);
  return out;
}
