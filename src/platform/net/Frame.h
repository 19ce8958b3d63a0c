// The framing shared by the socket client and the leaderboard server.
//
// A frame is a 4-byte big-endian body length followed by the body. The body is a request
// (operation code, parameter map), a response (operation code, return code, parameter map)
// or an event (event code, parameter map). Codes and parameter keys are 16-bit signed;
// values are typed: bool, int32, int64, double, UTF-8 text or raw bytes. docs/protocol.md
// gives the byte layout.
//
// Decoding never trusts the peer: a declared length above the reader's limit is refused
// before anything is allocated, and every length inside the body is checked against the
// bytes that are really there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace net {

using Bytes = std::vector<std::uint8_t>;

// Raw bytes as a parameter value, kept apart from text so that text is always valid UTF-8.
struct Blob {
  Bytes data;
  bool operator==(const Blob&) const = default;
};

using Value = std::variant<bool, std::int32_t, std::int64_t, double, std::string, Blob>;
using ParameterMap = std::map<std::int16_t, Value>;

// The text under key, or nullptr when it is absent or not text.
const std::string* TextAt(const ParameterMap& map, std::int16_t key);

enum class FrameKind : std::uint8_t { Request = 1, Response = 2, Event = 3 };

struct Frame {
  FrameKind kind = FrameKind::Request;
  std::int16_t code = 0;        // operation code (request, response) or event code
  std::int16_t returnCode = 0;  // responses only; 0 means success
  ParameterMap parameters;
  bool operator==(const Frame&) const = default;
};

Frame MakeRequest(std::int16_t operationCode, ParameterMap parameters);
Frame MakeResponse(std::int16_t operationCode, std::int16_t returnCode, ParameterMap parameters);
Frame MakeEvent(std::int16_t eventCode, ParameterMap parameters);

// Why a frame was refused.
enum class FrameError {
  None,
  TooLarge,     // declared body length above the limit
  Truncated,    // the body ends inside a field (an empty body included)
  UnknownKind,
  UnknownType,  // a value type tag we do not know
  InvalidUtf8,  // a text value that is not well-formed UTF-8
  Malformed,    // bad bool byte, duplicate key, bytes left over after the map
};
const char* Describe(FrameError e);

// Raised by the encoder for frames it must not produce (invalid UTF-8 text, too many
// parameters, a body too long for the length prefix).
struct FrameEncodeError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

inline constexpr std::size_t kHeaderSize = 4;
// The largest body any build will accept, whatever a reader is configured with.
inline constexpr std::size_t kAbsoluteMaxBody = 1u << 30;

// The whole frame, header included.
Bytes Encode(const Frame& frame);

// A response with one long text parameter that the sender keeps in pieces and writes with
// scatter-gather instead of copying it into one buffer: head, then the pieces, then tail is
// one frame, byte for byte what Encode() gives for the same response. The caller vouches
// that the pieces together are textBytes of valid UTF-8.
struct FrameAroundText {
  Bytes head;
  Bytes tail;
};
FrameAroundText EncodeResponseAroundText(std::int16_t operationCode, std::int16_t returnCode, std::int16_t textKey,
                                         std::size_t textBytes, const ParameterMap& others = {});

struct Decoded {
  std::optional<Frame> frame;
  FrameError error = FrameError::None;
};
// Decodes one body (without its header).
Decoded DecodeBody(const std::uint8_t* data, std::size_t size);

// Cuts a byte stream into frames. Feed it what arrived; it keeps at most one partial frame,
// whose size was checked against maxBodySize when its header came in.
class FrameReader {
 public:
  explicit FrameReader(std::size_t maxBodySize);
  // Lets requests of one operation be larger (up to maxBodySize), whatever the limit above:
  // the kind and code are the body's first three bytes, so any other frame announcing more
  // than the ordinary limit is still refused once they are in.
  void AllowLarger(std::int16_t requestCode, std::size_t maxBodySize);

  // Consumes bytes up to the end of the current frame; returns how many it used. Stop
  // feeding when it returns a frame or fails; then call Take() / error().
  std::size_t Feed(const std::uint8_t* data, std::size_t size);
  // The finished frame, if one is ready (the reader then starts on the next one).
  std::optional<Frame> Take();
  bool Failed() const { return error_ != FrameError::None; }
  FrameError error() const { return error_; }
  // Whether part of a frame has arrived but not all of it.
  bool InFrame() const { return headerFill_ > 0 && !ready_; }
  std::size_t maxBodySize() const { return maxBody_; }

 private:
  std::size_t maxBody_;
  std::size_t largeBody_ = 0;  // 0: no operation may exceed maxBody_
  std::int16_t largeCode_ = 0;
  std::uint8_t header_[kHeaderSize] = {};
  std::size_t headerFill_ = 0;
  std::size_t bodySize_ = 0;
  Bytes body_;
  std::optional<Frame> ready_;
  FrameError error_ = FrameError::None;
};

}  // namespace net
