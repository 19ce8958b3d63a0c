/*
 * Turns frames into bytes and a stream of bytes back into frames. A frame is a four-byte body
 * length, then the body: kind, code, a return code in responses only, a parameter count, and the
 * parameters as key, type tag and value, with the high byte first in every number. Encoding
 * measures the body before it writes, since the length goes out ahead of it. Received bytes go
 * through FrameReader::Feed, which gathers header and body across calls, has DecodeBody parse the
 * body once it is whole, and holds one frame until Take collects it. Encoding reports trouble by
 * throwing FrameEncodeError, decoding by a FrameError value.
 */
#include "platform/net/Frame.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "platform/core/Utf8.h"

namespace net {

namespace {

// The byte written before each value. The numbers are part of the wire format, so a changed one
// would be misread by a peer that keeps the old. They start at 1, so a zero byte there is an
// unknown type.
enum class Tag : std::uint8_t { Bool = 1, Int32 = 2, Int64 = 3, Double = 4, Text = 5, Bytes = 6 };

// --- writing ------------------------------------------------------------------------------

class Writer {
 public:
  // Appends to the caller's buffer and keeps only a reference, so the buffer must outlive the
  // writer.
  explicit Writer(Bytes& out) : out_(out) {}
  void U8(std::uint8_t v) { out_.push_back(v); }
  void U16(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
    out_.push_back(static_cast<std::uint8_t>(v));
  }
  void U32(std::uint32_t v) {
    // High byte first: 0x01020304 goes out as 01 02 03 04, the order Reader::U32 puts together
    // again.
    for (int shift = 24; shift >= 0; shift -= 8) out_.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  void U64(std::uint64_t v) {
    for (int shift = 56; shift >= 0; shift -= 8) out_.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  void Raw(const void* p, std::size_t n) {
    auto* b = static_cast<const std::uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }

 private:
  Bytes& out_;
};

// Bytes a value takes after its key and tag; text and blobs carry a four-byte length in front. It
// must agree with WriteValue to the byte: the body length is summed from it, and a difference
// would make the peer look for the next frame in the wrong place.
std::size_t ValueSize(const Value& v) {
  struct {
    std::size_t operator()(bool) const { return 1; }
    std::size_t operator()(std::int32_t) const { return 4; }
    std::size_t operator()(std::int64_t) const { return 8; }
    std::size_t operator()(double) const { return 8; }
    std::size_t operator()(const std::string& s) const { return 4 + s.size(); }
    std::size_t operator()(const Blob& b) const { return 4 + b.data.size(); }
  } size;
  return std::visit(size, v);
}

void WriteValue(Writer& w, const Value& v) {
  if (auto* b = std::get_if<bool>(&v)) {
    w.U8(static_cast<std::uint8_t>(Tag::Bool));
    w.U8(*b ? 1 : 0);
  } else if (auto* i = std::get_if<std::int32_t>(&v)) {
    w.U8(static_cast<std::uint8_t>(Tag::Int32));
    w.U32(static_cast<std::uint32_t>(*i));
  } else if (auto* l = std::get_if<std::int64_t>(&v)) {
    w.U8(static_cast<std::uint8_t>(Tag::Int64));
    w.U64(static_cast<std::uint64_t>(*l));
  } else if (auto* d = std::get_if<double>(&v)) {
    w.U8(static_cast<std::uint8_t>(Tag::Double));
    // The bit pattern travels as an integer, so the double arrives exactly, -0.0 included.
    w.U64(std::bit_cast<std::uint64_t>(*d));
  } else if (auto* s = std::get_if<std::string>(&v)) {
    w.U8(static_cast<std::uint8_t>(Tag::Text));
    w.U32(static_cast<std::uint32_t>(s->size()));
    w.Raw(s->data(), s->size());
  } else {
    // The last case takes for granted that only a Blob is left; a type added to Value without a
    // branch above would make std::get throw here.
    const Blob& blob = std::get<Blob>(v);
    w.U8(static_cast<std::uint8_t>(Tag::Bytes));
    w.U32(static_cast<std::uint32_t>(blob.data.size()));
    w.Raw(blob.data.data(), blob.data.size());
  }
}

// --- reading ------------------------------------------------------------------------------

class Reader {
 public:
  // Walks over bytes it does not own. Each read first checks what is left and on a shortage
  // returns false without moving on.
  Reader(const std::uint8_t* p, std::size_t n) : p_(p), end_(p + n) {}
  std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
  bool U8(std::uint8_t& v) {
    if (Left() < 1) return false;
    v = *p_++;
    return true;
  }
  bool U16(std::uint16_t& v) {
    if (Left() < 2) return false;
    v = static_cast<std::uint16_t>((p_[0] << 8) | p_[1]);
    p_ += 2;
    return true;
  }
  bool U32(std::uint32_t& v) {
    if (Left() < 4) return false;
    // Each byte is widened to unsigned before its shift; otherwise a top byte of 0x80 or more
    // would land in the sign bit of an int.
    v = (std::uint32_t{p_[0]} << 24) | (std::uint32_t{p_[1]} << 16) | (std::uint32_t{p_[2]} << 8) | p_[3];
    p_ += 4;
    return true;
  }
  bool U64(std::uint64_t& v) {
    if (Left() < 8) return false;
    v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p_[i];
    p_ += 8;
    return true;
  }
  // A span of n bytes, only if all of them are there: lengths come from the peer.
  const std::uint8_t* Take(std::size_t n) {
    // Compares lengths instead of forming p_ + n, which could point far past the buffer when n is
    // huge.
    if (Left() < n) return nullptr;
    const std::uint8_t* at = p_;
    p_ += n;
    return at;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// Reads one tag and its value; out is set only on success. An unknown tag cannot be skipped, as
// its value's length is not known, so it ends the decoding.
FrameError ReadValue(Reader& r, Value& out) {
  std::uint8_t tag = 0;
  if (!r.U8(tag)) return FrameError::Truncated;
  switch (static_cast<Tag>(tag)) {
    case Tag::Bool: {
      std::uint8_t b = 0;
      if (!r.U8(b)) return FrameError::Truncated;
      // Only 0 and 1 are accepted, the two bytes WriteValue can produce.
      if (b > 1) return FrameError::Malformed;
      out = b == 1;
      return FrameError::None;
    }
    case Tag::Int32: {
      std::uint32_t v = 0;
      if (!r.U32(v)) return FrameError::Truncated;
      out = static_cast<std::int32_t>(v);
      return FrameError::None;
    }
    case Tag::Int64: {
      std::uint64_t v = 0;
      if (!r.U64(v)) return FrameError::Truncated;
      out = static_cast<std::int64_t>(v);
      return FrameError::None;
    }
    case Tag::Double: {
      std::uint64_t v = 0;
      if (!r.U64(v)) return FrameError::Truncated;
      out = std::bit_cast<double>(v);
      return FrameError::None;
    }
    case Tag::Text:
    case Tag::Bytes: {
      std::uint32_t n = 0;
      if (!r.U32(n)) return FrameError::Truncated;
      // An empty text or blob takes zero bytes and still gets a non-null pointer, even at the end
      // of the body, so it is not mistaken for a truncated one.
      const std::uint8_t* at = r.Take(n);
      if (!at) return FrameError::Truncated;
      if (static_cast<Tag>(tag) == Tag::Bytes) {
        // Copied out, as FrameReader drops its body buffer right after decoding.
        out = Blob{Bytes(at, at + n)};
        return FrameError::None;
      }
      std::string_view text(reinterpret_cast<const char*>(at), n);
      if (!utf8::Valid(text)) return FrameError::InvalidUtf8;
      out = std::string(text);
      return FrameError::None;
    }
  }
  return FrameError::UnknownType;
}

// Codes and keys are signed but travel as unsigned 16 bits: 0xFFFF comes back as -1.
std::int16_t AsCode(std::uint16_t v) { return static_cast<std::int16_t>(v); }

}  // namespace

// Null both when the key is absent and when its value is not text. The pointer leads into the map
// and lasts only as long as that entry.
const std::string* TextAt(const ParameterMap& map, std::int16_t key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : std::get_if<std::string>(&it->second);
}

Frame MakeRequest(std::int16_t operationCode, ParameterMap parameters) {
  return Frame{FrameKind::Request, operationCode, 0, std::move(parameters)};
}
Frame MakeResponse(std::int16_t operationCode, std::int16_t returnCode, ParameterMap parameters) {
  return Frame{FrameKind::Response, operationCode, returnCode, std::move(parameters)};
}
Frame MakeEvent(std::int16_t eventCode, ParameterMap parameters) {
  return Frame{FrameKind::Event, eventCode, 0, std::move(parameters)};
}

const char* Describe(FrameError e) {
  switch (e) {
    case FrameError::None: return "no error";
    case FrameError::TooLarge: return "frame too large";
    case FrameError::Truncated: return "frame truncated";
    case FrameError::UnknownKind: return "unknown frame kind";
    case FrameError::UnknownType: return "unknown value type";
    case FrameError::InvalidUtf8: return "text is not valid UTF-8";
    case FrameError::Malformed: return "malformed frame";
  }
  return "unknown error";
}

// Everything that can be refused is checked in the first pass, before a byte is written.
Bytes Encode(const Frame& frame) {
  if (frame.parameters.size() > std::numeric_limits<std::uint16_t>::max())
    throw FrameEncodeError("too many parameters for one frame");
  // Kind, code, return code if any, and count; each parameter then adds key, tag and value. A
  // request with the one text "hi" has a body of 5 + (2 + 1 + 6) = 14 bytes, 18 with the header.
  std::size_t body = 1 + 2 + (frame.kind == FrameKind::Response ? 2 : 0) + 2;
  for (const auto& [key, value] : frame.parameters) {
    if (auto* s = std::get_if<std::string>(&value); s && !utf8::Valid(*s))
      throw FrameEncodeError("parameter " + std::to_string(key) + " is not valid UTF-8");
    const std::size_t n = ValueSize(value);
    if (n > kAbsoluteMaxBody) throw FrameEncodeError("parameter " + std::to_string(key) + " too long");
    body += 2 + 1 + n;
  }
  if (body > kAbsoluteMaxBody) throw FrameEncodeError("frame too large");

  Bytes out;
  out.reserve(kHeaderSize + body);
  Writer w(out);
  w.U32(static_cast<std::uint32_t>(body));
  w.U8(static_cast<std::uint8_t>(frame.kind));
  w.U16(static_cast<std::uint16_t>(frame.code));
  if (frame.kind == FrameKind::Response) w.U16(static_cast<std::uint16_t>(frame.returnCode));
  w.U16(static_cast<std::uint16_t>(frame.parameters.size()));
  for (const auto& [key, value] : frame.parameters) {
    w.U16(static_cast<std::uint16_t>(key));
    WriteValue(w, value);
  }
  return out;
}

// Builds a response without holding its text: the caller sends head, then exactly textBytes bytes
// of text, then tail. The text is not seen here, so its length and its being valid UTF-8 are for
// the caller to ensure; DecodeBody refuses text that is not.
FrameAroundText EncodeResponseAroundText(std::int16_t operationCode, std::int16_t returnCode, std::int16_t textKey,
                                         std::size_t textBytes, const ParameterMap& others) {
  if (others.count(textKey)) throw FrameEncodeError("parameter " + std::to_string(textKey) + " given twice");
  if (others.size() + 1 > std::numeric_limits<std::uint16_t>::max())
    throw FrameEncodeError("too many parameters for one frame");
  // The text's bytes are counted though not written. With 100 of them and no other parameters the
  // body is 7 + 107 = 114 bytes, and head holds 18: the header, the 7 and the text's key, tag and
  // length.
  std::size_t body = 1 + 2 + 2 + 2 + (2 + 1 + 4 + textBytes);
  for (const auto& [key, value] : others) {
    if (auto* s = std::get_if<std::string>(&value); s && !utf8::Valid(*s))
      throw FrameEncodeError("parameter " + std::to_string(key) + " is not valid UTF-8");
    body += 2 + 1 + ValueSize(value);
  }
  if (body > kAbsoluteMaxBody) throw FrameEncodeError("frame too large");
  FrameAroundText out;
  Writer head(out.head);
  head.U32(static_cast<std::uint32_t>(body));
  head.U8(static_cast<std::uint8_t>(FrameKind::Response));
  head.U16(static_cast<std::uint16_t>(operationCode));
  head.U16(static_cast<std::uint16_t>(returnCode));
  head.U16(static_cast<std::uint16_t>(others.size() + 1));
  // Keys go out in ascending order, as Encode writes them.
  auto it = others.begin();
  for (; it != others.end() && it->first < textKey; ++it) {
    head.U16(static_cast<std::uint16_t>(it->first));
    WriteValue(head, it->second);
  }
  head.U16(static_cast<std::uint16_t>(textKey));
  head.U8(static_cast<std::uint8_t>(Tag::Text));
  head.U32(static_cast<std::uint32_t>(textBytes));
  Writer tail(out.tail);
  // Goes on where the first loop stopped, so each of the others is written once, before or after
  // the text.
  for (; it != others.end(); ++it) {
    tail.U16(static_cast<std::uint16_t>(it->first));
    WriteValue(tail, it->second);
  }
  return out;
}

// Parses one whole body, without its length header. The frame is built aside and moved into the
// result only when all of it was sound, so a failure never hands out half a frame.
Decoded DecodeBody(const std::uint8_t* data, std::size_t size) {
  Decoded d;
  auto fail = [&d](FrameError e) {
    d.error = e;
    return d;
  };
  Reader r(data, size);
  std::uint8_t kind = 0;
  if (!r.U8(kind)) return fail(FrameError::Truncated);
  if (kind < 1 || kind > 3) return fail(FrameError::UnknownKind);
  Frame f;
  f.kind = static_cast<FrameKind>(kind);
  std::uint16_t code = 0;
  if (!r.U16(code)) return fail(FrameError::Truncated);
  f.code = AsCode(code);
  if (f.kind == FrameKind::Response) {
    std::uint16_t rc = 0;
    if (!r.U16(rc)) return fail(FrameError::Truncated);
    f.returnCode = AsCode(rc);
  }
  std::uint16_t count = 0;
  if (!r.U16(count)) return fail(FrameError::Truncated);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint16_t key = 0;
    if (!r.U16(key)) return fail(FrameError::Truncated);
    Value v;
    if (FrameError e = ReadValue(r, v); e != FrameError::None) return fail(e);
    // Keys may come in any order, but a repeated one makes the frame malformed instead of one
    // value silently winning.
    if (!f.parameters.emplace(AsCode(key), std::move(v)).second) return fail(FrameError::Malformed);
  }
  // The parameters must fill the body exactly; bytes left over mean that count and length
  // disagree.
  if (r.Left() != 0) return fail(FrameError::Malformed);
  d.frame = std::move(f);
  return d;
}

FrameReader::FrameReader(std::size_t maxBodySize)
    : maxBody_(maxBodySize < kAbsoluteMaxBody ? maxBodySize : kAbsoluteMaxBody) {}

// Holds for one request code at a time: a second call replaces the first. A size below the
// ordinary limit changes nothing.
void FrameReader::AllowLarger(std::int16_t requestCode, std::size_t maxBodySize) {
  largeCode_ = requestCode;
  largeBody_ = std::min(maxBodySize, kAbsoluteMaxBody);
}

// Returns how many bytes it used and stops at the end of a frame. Given 30 bytes that start with
// an 18-byte frame it returns 18; the other 12 must be fed again after Take, because a waiting
// frame makes it return 0, as an error does.
std::size_t FrameReader::Feed(const std::uint8_t* data, std::size_t size) {
  if (Failed() || ready_) return 0;
  std::size_t used = 0;
  if (headerFill_ < kHeaderSize) {
    const std::size_t n = std::min(kHeaderSize - headerFill_, size);
    std::memcpy(header_ + headerFill_, data, n);
    headerFill_ += n;
    used += n;
    if (headerFill_ < kHeaderSize) return used;
    bodySize_ = (std::size_t{header_[0]} << 24) | (std::size_t{header_[1]} << 16) | (std::size_t{header_[2]} << 8) |
                header_[3];
    // An empty body lacks even its kind byte. The larger of the two limits applies here, since the
    // code that decides between them has not arrived yet.
    if (bodySize_ == 0 || bodySize_ > std::max(maxBody_, largeBody_)) {
      error_ = bodySize_ == 0 ? FrameError::Truncated : FrameError::TooLarge;
      return used;
    }
    body_.clear();
    // Memory follows the bytes that really arrive, so a peer that only announces a large
    // frame costs us little; the limit above bounds it either way.
    body_.reserve(std::min<std::size_t>(bodySize_, 64 * 1024));
  }
  const std::size_t n = std::min(bodySize_ - body_.size(), size - used);
  const std::size_t before = body_.size();
  body_.insert(body_.end(), data + used, data + used + n);
  used += n;
  // Beyond the ordinary limit only the one operation allowed to be larger is read on.
  constexpr std::size_t kKindAndCode = 3;
  // True once per oversized frame, in the call that brings the third byte: if 2 bytes came before
  // and 5 come now, the check runs now and not again.
  if (bodySize_ > maxBody_ && before < kKindAndCode && body_.size() >= kKindAndCode) {
    const auto code = static_cast<std::int16_t>((body_[1] << 8) | body_[2]);
    if (body_[0] != static_cast<std::uint8_t>(FrameKind::Request) || code != largeCode_) {
      error_ = FrameError::TooLarge;
      body_.clear();
      return used;
    }
  }
  if (body_.size() == bodySize_) {
    Decoded d = DecodeBody(body_.data(), body_.size());
    if (d.error != FrameError::None) {
      error_ = d.error;
    } else {
      ready_ = std::move(d.frame);
    }
    body_.clear();
    body_.shrink_to_fit();
    // An empty header makes the next Feed start on a new frame.
    headerFill_ = 0;
    bodySize_ = 0;
  }
  return used;
}

std::optional<Frame> FrameReader::Take() {
  std::optional<Frame> f = std::move(ready_);
  // A moved-from optional still counts as holding a value, so without the reset Feed would go on
  // refusing bytes.
  ready_.reset();
  return f;
}


}  // namespace net
