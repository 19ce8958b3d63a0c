// The frame codec, the reconnect back-off and the socket client PeerBase on loopback.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "leaderboard/LoopbackTools.h"
#include "platform/net/BackOff.h"
#include "platform/core/Utf8.h"
#include "platform/net/Frame.h"
#include "platform/net/PeerBase.h"

using namespace std::chrono_literals;
using net::Blob;
using net::Bytes;
using net::Frame;
using net::FrameError;
using net::ParameterMap;

namespace {

// Strips the length header, because DecodeBody takes only what follows it. The frame must be at
// least kHeaderSize long, or the iterator range runs backwards.
Bytes BodyOf(const Bytes& frame) { return Bytes(frame.begin() + net::kHeaderSize, frame.end()); }

// Takes ints so that tables can mix numbers and characters without narrowing errors. Each value is
// cut to its low eight bits.
Bytes Hex(std::initializer_list<int> bytes) {
  Bytes b;
  for (int v : bytes) b.push_back(static_cast<std::uint8_t>(v));
  return b;
}

// A frame header announcing n body bytes.
Bytes Header(std::uint32_t n) { return Hex({int(n >> 24), int((n >> 16) & 255), int((n >> 8) & 255), int(n & 255)}); }

// Takes a by value, so the caller's buffer stays unchanged while the copy grows into the result.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

// --- codec ------------------------------------------------------------------------------

TEST(FrameCodec, RoundTripsEveryKindAndValueType) {
  // The values sit at the edges of their types: both int32 limits, the lowest int64, one that
  // needs more than 32 bits, an infinity, an empty text and an empty blob. The text of 70000 bytes
  // needs a length field wider than 16 bits, which would stop at 65535.
  const Frame cases[] = {
      net::MakeRequest(1, {{1, std::string("测试|12|35|3")}, {2, std::string("0123456789abcdef0123456789abcdef")}}),
      net::MakeRequest(-32768, {}),
      net::MakeResponse(1, 0, {{1, std::string("[]")}}),
      net::MakeResponse(32767, -1, {{-5, true}, {0, false}}),
      net::MakeEvent(7, {{1, std::string("")}, {2, std::int32_t{-2147483647 - 1}}, {3, std::int32_t{2147483647}}}),
      net::MakeEvent(0, {{1, std::numeric_limits<std::int64_t>::min()}, {2, std::int64_t{1} << 40},
                         {3, 0.1}, {4, -std::numeric_limits<double>::infinity()}, {5, -0.0}}),
      net::MakeResponse(2, 4, {{9, Blob{Hex({0, 255, 0x80, 0xC0})}}, {10, Blob{}}, {11, std::string(70000, 'x')}}),
  };
  for (const Frame& f : cases) {
    // The codes here lie between -32768 and 32767, so steps of 100000 keep the kinds apart in the
    // trace number.
    SCOPED_TRACE(static_cast<int>(f.kind) * 100000 + f.code);
    const Bytes bytes = net::Encode(f);
    net::Decoded d = net::DecodeBody(bytes.data() + net::kHeaderSize, bytes.size() - net::kHeaderSize);
    // ASSERT rather than EXPECT, because the next lines dereference d.frame, which is empty when
    // decoding fails.
    ASSERT_EQ(d.error, FrameError::None);
    EXPECT_EQ(*d.frame, f);
    // -0.0 == 0.0, so compare the bytes too.
    EXPECT_EQ(net::Encode(*d.frame), bytes);
  }
}

// A NaN never equals itself, so comparing frames with == would fail even after a perfect round
// trip. The test checks isnan and then the encoded bytes.
TEST(FrameCodec, NaNSurvivesBitForBit) {
  const Bytes bytes = net::Encode(net::MakeEvent(1, {{1, std::numeric_limits<double>::quiet_NaN()}}));
  net::Decoded d = net::DecodeBody(bytes.data() + 4, bytes.size() - 4);
  ASSERT_TRUE(d.frame);
  EXPECT_TRUE(std::isnan(std::get<double>(d.frame->parameters.at(1))));
  EXPECT_EQ(net::Encode(*d.frame), bytes);
}

TEST(FrameCodec, RefusesBadBodies) {
  // kind 1 (request), op 1, one parameter with key 1, then the value under test.
  auto oneValue = [](std::initializer_list<int> value) {
    // The seven bytes read as kind 1, code 0 1, count 0 1 and key 0 1. The value adds its type tag
    // and payload, so {1, 2} is a bool holding 2.
    return Concat(Hex({1, 0, 1, 0, 1, 0, 1}), Hex(value));
  };
  struct Case {
    const char* what;
    Bytes body;
    FrameError error;
  };
  // A length that runs past the body is Truncated, whatever the text holds. If the length fits but
  // ends inside a character, as with 0xE6 0xB5, the error is InvalidUtf8. The count case promises
  // two parameters and supplies one. The duplicate case is complete in its bytes but uses key 1
  // twice, so it is Malformed.
  const Case cases[] = {
      {"kind 0", Hex({0, 0, 1, 0, 0}), FrameError::UnknownKind},
      {"kind 4", Hex({4, 0, 1, 0, 0}), FrameError::UnknownKind},
      {"no code", Hex({1, 0}), FrameError::Truncated},
      {"response without return code", Hex({2, 0, 1, 0}), FrameError::Truncated},
      {"no parameter count", Hex({3, 0, 1}), FrameError::Truncated},
      {"count above what follows", Hex({1, 0, 1, 0, 2, 0, 1, 1, 1}), FrameError::Truncated},
      {"type tag 0", oneValue({0}), FrameError::UnknownType},
      {"type tag 7", oneValue({7, 0}), FrameError::UnknownType},
      {"bool 2", oneValue({1, 2}), FrameError::Malformed},
      {"int32 cut short", oneValue({2, 0, 0, 1}), FrameError::Truncated},
      {"text longer than the body", oneValue({5, 0, 0, 0, 9, 'a', 'b'}), FrameError::Truncated},
      {"text length near 4 GiB", oneValue({5, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}), FrameError::Truncated},
      {"bytes longer than the body", oneValue({6, 0, 0, 1, 0}), FrameError::Truncated},
      {"lone continuation byte", oneValue({5, 0, 0, 0, 1, 0x80}), FrameError::InvalidUtf8},
      {"overlong slash", oneValue({5, 0, 0, 0, 2, 0xC0, 0xAF}), FrameError::InvalidUtf8},
      {"overlong three-byte", oneValue({5, 0, 0, 0, 3, 0xE0, 0x80, 0xAF}), FrameError::InvalidUtf8},
      {"surrogate", oneValue({5, 0, 0, 0, 3, 0xED, 0xA0, 0x80}), FrameError::InvalidUtf8},
      {"above U+10FFFF", oneValue({5, 0, 0, 0, 4, 0xF4, 0x90, 0x80, 0x80}), FrameError::InvalidUtf8},
      {"byte F5", oneValue({5, 0, 0, 0, 1, 0xF5}), FrameError::InvalidUtf8},
      {"sequence cut by its length", oneValue({5, 0, 0, 0, 2, 0xE6, 0xB5}), FrameError::InvalidUtf8},
      {"duplicate key", Hex({1, 0, 1, 0, 2, 0, 1, 1, 1, 0, 1, 1, 0}), FrameError::Malformed},
      {"bytes after the map", Hex({1, 0, 1, 0, 0, 9}), FrameError::Malformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    net::Decoded d = net::DecodeBody(c.body.data(), c.body.size());
    // A refused body must give no frame at all, not a partly filled one.
    EXPECT_FALSE(d.frame);
    EXPECT_EQ(d.error, c.error);
  }
}

TEST(FrameCodec, EveryCutOfAValidBodyIsTruncated) {
  // The parameters cover text, int64, double, blob and bool, so the cuts fall inside length fields
  // and payloads alike. A cut within the text must still be Truncated and not InvalidUtf8, because
  // the length check comes out short first.
  const Bytes body = BodyOf(net::Encode(net::MakeResponse(
      1, 0, {{1, std::string("名字")}, {2, std::int64_t{5}}, {3, 1.5}, {4, Blob{Hex({1, 2})}}, {5, true}})));
  // Stops before body.size(), since the full length is the one that decodes.
  for (std::size_t n = 0; n < body.size(); ++n) {
    net::Decoded d = net::DecodeBody(body.data(), n);
    EXPECT_EQ(d.error, FrameError::Truncated) << "cut at " << n;
  }
}

TEST(FrameCodec, AResponseAroundATextInPiecesIsTheSameFrame) {
  const std::string text = "[{\"name\":\"甲\"}]";
  // The text goes under key 1. These sets leave it alone, put a higher key beside it, and put keys
  // on both sides of it (-3 and 7).
  const ParameterMap others[] = {{}, {{2, std::string("reason")}}, {{-3, true}, {7, std::int64_t{9}}}};
  for (const ParameterMap& o : others) {
    // Only the text's size is passed in. The caller sends head, the text itself and tail in that
    // order, and the result must match a normal encoding byte for byte.
    net::FrameAroundText around = net::EncodeResponseAroundText(1, 2, 1, text.size(), o);
    Bytes whole = around.head;
    whole.insert(whole.end(), text.begin(), text.end());
    whole.insert(whole.end(), around.tail.begin(), around.tail.end());
    ParameterMap all = o;
    all.emplace(1, text);
    EXPECT_EQ(whole, net::Encode(net::MakeResponse(1, 2, all)));
  }
  // Key 1 is already among the other parameters, so the text would make it a duplicate, which the
  // decoder refuses as Malformed.
  EXPECT_THROW(net::EncodeResponseAroundText(1, 0, 1, 3, {{1, std::string("x")}}), net::FrameEncodeError);
}

TEST(FrameCodec, EncoderRefusesTextThatIsNotUtf8) {
  // C0 AF is the overlong slash that the decoder refuses too, so neither side lets it through.
  EXPECT_THROW(net::Encode(net::MakeRequest(1, {{1, std::string("\xC0\xAF")}})), net::FrameEncodeError);
}

TEST(FrameReader, RefusesAnAnnouncedOversizeFrameFromItsHeader) {
  net::FrameReader reader(1024);
  const Bytes header = Header(1025);
  // 1025 is one above the limit. The four header bytes are used up and the reader fails at once,
  // before any body byte arrives.
  EXPECT_EQ(reader.Feed(header.data(), header.size()), 4u);
  EXPECT_TRUE(reader.Failed());
  EXPECT_EQ(reader.error(), FrameError::TooLarge);

  net::FrameReader huge(1024);
  // The largest length the header can hold. Read as a signed 32-bit number it would be -1 and slip
  // under the limit.
  const Bytes max = Header(0xFFFFFFFFu);
  huge.Feed(max.data(), max.size());
  EXPECT_EQ(huge.error(), FrameError::TooLarge);

  net::FrameReader empty(1024);
  // A body of zero bytes cannot hold even the kind byte, so the reader reports it as Truncated
  // without waiting for more.
  const Bytes zero = Header(0);
  empty.Feed(zero.data(), zero.size());
  EXPECT_EQ(empty.error(), FrameError::Truncated);
}

TEST(FrameReader, CutsAStreamIntoFramesHoweverItArrives) {
  const Frame a = net::MakeRequest(1, {{1, std::string("甲|1|1|0")}});
  const Frame b = net::MakeEvent(3, {{1, std::string("hello")}});
  const Frame c = net::MakeResponse(1, 0, {});
  const Bytes stream = Concat(Concat(net::Encode(a), net::Encode(b)), net::Encode(c));
  // One byte at a time splits every header; the whole stream at once puts three frames into one
  // chunk.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{7}, stream.size()}) {
    SCOPED_TRACE(chunk);
    net::FrameReader reader(4096);
    std::vector<Frame> got;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      const std::uint8_t* p = stream.data() + at;
      std::size_t n = std::min(chunk, stream.size() - at);
      // Feed may use fewer bytes than it is offered, so the rest is offered again after Take. With
      // the whole stream as one chunk, all three frames come out only because Feed stops at the
      // end of each.
      while (n > 0) {
        const std::size_t used = reader.Feed(p, n);
        p += used;
        n -= used;
        ASSERT_FALSE(reader.Failed());
        if (auto f = reader.Take()) got.push_back(*f);
      }
    }
    EXPECT_EQ(got, (std::vector<Frame>{a, b, c}));
    EXPECT_FALSE(reader.InFrame());
  }
}

TEST(FrameReader, KnowsWhenAFrameIsUnfinished) {
  net::FrameReader reader(4096);
  const Bytes frame = net::Encode(net::MakeRequest(1, {}));
  // Two bytes are half a header: the length is not yet known, but the reader already counts as
  // inside a frame.
  reader.Feed(frame.data(), 2);
  EXPECT_TRUE(reader.InFrame());
  reader.Feed(frame.data() + 2, frame.size() - 2);
  // InFrame turns false once the last byte is in, even though the finished frame has not been
  // taken yet.
  EXPECT_FALSE(reader.InFrame());
  EXPECT_TRUE(reader.Take());
}

TEST(Utf8, CountsCodePoints) {
  EXPECT_EQ(utf8::Length(""), 0u);
  EXPECT_EQ(utf8::Length("ab"), 2u);
  EXPECT_EQ(utf8::Length("测试"), 2u);
  // One letter plus one four-byte sequence: five bytes, but two code points.
  EXPECT_EQ(utf8::Length("a\xF0\x9F\x8E\xAE"), 2u);
  EXPECT_TRUE(utf8::Valid("plain ascii that runs past eight bytes, 然后中文"));
}

// --- back-off ---------------------------------------------------------------------------

TEST(BackOff, RetriesAtOnceThenDoublesUpToThirtySeconds) {
  BackOff b;
  // Each call to NextDelay moves the sequence on. After 16 the doubling would give 32, which is
  // capped at 30 and stays there until Reset.
  const double expected[] = {0, 0.5, 1, 2, 4, 8, 16, 30, 30};
  for (double e : expected) EXPECT_DOUBLE_EQ(b.NextDelay(), e);
  b.Reset();
  EXPECT_DOUBLE_EQ(b.NextDelay(), 0);
  EXPECT_DOUBLE_EQ(b.NextDelay(), 0.5);
}

// --- PeerBase ---------------------------------------------------------------------------

namespace {

// Records every callback, and the thread it came on.
class RecordingPeer : public PeerBase {
 public:
  using PeerBase::PeerBase;
  void OnOperationResponse(short opCode, const ReceiveResponse& r) override {
    Note("response " + std::to_string(opCode) + " rc " + std::to_string(r.returnCode));
    responses.push_back(r);
  }
  void OnEvent(short eventCode, const ParameterMap& p) override {
    Note("event " + std::to_string(eventCode));
    events.push_back(p);
  }
  // Both this and OnException write lastError, so the entry in calls tells which of the two set
  // it.
  void OnDisConnect(const PeerError& e) override { Note("disconnect"), lastError = e; }
  void OnConnected(std::string message) override { Note("connected"), connectedMessage = std::move(message); }
  void OnException(const PeerError& e) override { Note("exception"), lastError = e; }

  // Services until n callbacks have arrived in all, or the deadline passes.
  bool ServiceUntil(std::size_t n, std::chrono::milliseconds deadline = 5000ms) {
    // Service() runs inside the polled condition, so callbacks arrive on the calling thread. The
    // count covers the peer's whole life and one Service() may deliver several, hence >= and not
    // ==.
    return looptest::WaitFor(
        [&] {
          Service();
          return calls.size() >= n;
        },
        deadline);
  }

  std::vector<std::string> calls;
  std::vector<std::thread::id> threads;
  std::vector<ReceiveResponse> responses;
  std::vector<ParameterMap> events;
  PeerError lastError;
  std::string connectedMessage;

 private:
  void Note(std::string s) {
    // calls and threads grow together, so entry i of one belongs to entry i of the other.
    calls.push_back(std::move(s));
    threads.push_back(std::this_thread::get_id());
  }
};

// A one-connection loopback server whose behaviour the test scripts.
class ScriptedServer {
 public:
  using Script = std::function<void(asio::ip::tcp::socket&)>;
  // Port 0 lets the system pick a free port. The acceptor listens from here on, so a client may
  // connect before the thread reaches accept.
  explicit ScriptedServer(Script script)
      : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    port = acceptor_.local_endpoint().port();
    // The socket is local to the thread's function, so the connection closes as soon as the script
    // returns. A script that wants it open must block, usually in a last ReadRequest.
    thread_ = std::thread([this, script = std::move(script)] {
      std::error_code ec;
      asio::ip::tcp::socket s(io_);
      acceptor_.accept(s, ec);
      if (!ec) script(s);
    });
  }
  ~ScriptedServer() {
    std::error_code ec;
    acceptor_.close(ec);
    // Waits for the script to end. Tests declare the server before the peer, so the peer is
    // destroyed first and a script blocked on reading sees the connection go.
    thread_.join();
  }
  int port = 0;

 private:
  // Declared before acceptor_, which is built on it and must be destroyed first.
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
};

// Reads one request frame from a blocking socket.
std::optional<Frame> ReadRequest(asio::ip::tcp::socket& s) {
  net::FrameReader reader(4096);
  std::uint8_t b;
  std::error_code ec;
  // Reading single bytes takes nothing beyond the frame's end from the socket. A close or an error
  // reads 0 bytes and gives nullopt, which lets scripts use this call to wait for the client to
  // leave.
  while (asio::read(s, asio::buffer(&b, 1), ec) == 1) {
    reader.Feed(&b, 1);
    if (reader.Failed()) return std::nullopt;
    if (auto f = reader.Take()) return f;
  }
  return std::nullopt;
}

// A port with nothing listening on it: bound once, then freed.
int FreePort() {
  asio::io_context io;
  asio::ip::tcp::acceptor a(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return a.local_endpoint().port();
}

}  // namespace

TEST(PeerBase, DeliversRequestResponseAndEventsOnlyFromService) {
  ScriptedServer server([](asio::ip::tcp::socket& s) {
    std::optional<Frame> req = ReadRequest(s);
    if (!req) return;
    // The event is written before the response, which fixes the callback order checked below. The
    // encoded temporary lives until this blocking write returns.
    asio::write(s, asio::buffer(net::Encode(net::MakeEvent(9, {{1, std::string("维护")}}))));
    ParameterMap echo = req->parameters;
    asio::write(s, asio::buffer(net::Encode(net::MakeResponse(req->code, 0, echo))));
    ReadRequest(s);  // hold the connection until the client goes
  });
  RecordingPeer peer;
  peer.Connect("127.0.0.1", server.port);
  EXPECT_TRUE(peer.SendRequest(1, {{1, std::string("甲|1|1|0")}}));  // queued while connecting
  // Gives the connection and the replies time to happen, so that an empty list shows they are
  // being held back for Service().
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(peer.calls.empty());  // nothing without Service()
  ASSERT_TRUE(peer.ServiceUntil(3));
  EXPECT_EQ(peer.calls, (std::vector<std::string>{"connected", "event 9", "response 1 rc 0"}));
  for (auto id : peer.threads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_TRUE(peer.IsConnected());
  EXPECT_EQ(*net::TextAt(peer.responses[0].parameters, 1), "甲|1|1|0");
  EXPECT_EQ(*net::TextAt(peer.events[0], 1), "维护");
  peer.DisConnect();
  // The state changes at once, but the callback still waits for a later Service(), as the fourth
  // call.
  EXPECT_FALSE(peer.IsConnected());
  ASSERT_TRUE(peer.ServiceUntil(4));
  EXPECT_EQ(peer.calls.back(), "disconnect");
}

TEST(PeerBase, ARefusedConnectionIsAnException) {
  RecordingPeer peer;
  peer.Connect("127.0.0.1", FreePort());
  ASSERT_TRUE(peer.ServiceUntil(1));
  EXPECT_EQ(peer.calls, (std::vector<std::string>{"exception"}));
  EXPECT_FALSE(peer.IsConnected());
  EXPECT_FALSE(peer.SendRequest(1, {}));  // no connection and none being made
}

TEST(PeerBase, AnInvalidPortIsAnException) {
  RecordingPeer peer;
  // Above 65535, the highest port; cut to 16 bits it would become 4464. The error arrives as a
  // callback from Service() and not from Connect.
  peer.Connect("127.0.0.1", 70000);
  ASSERT_TRUE(peer.ServiceUntil(1));
  EXPECT_EQ(peer.calls, (std::vector<std::string>{"exception"}));
}

TEST(PeerBase, AnOrderlyCloseBetweenFramesIsADisconnect) {
  ScriptedServer server([](asio::ip::tcp::socket& s) {
    asio::write(s, asio::buffer(net::Encode(net::MakeEvent(1, {}))));
    // Closes only the sending side, so the client sees the stream end right after a whole frame
    // while the server can still wait for it to leave.
    s.shutdown(asio::ip::tcp::socket::shutdown_send);
    ReadRequest(s);
  });
  RecordingPeer peer;
  peer.Connect("127.0.0.1", server.port);
  ASSERT_TRUE(peer.ServiceUntil(3));
  EXPECT_EQ(peer.calls, (std::vector<std::string>{"connected", "event 1", "disconnect"}));
  EXPECT_FALSE(peer.IsConnected());
  EXPECT_FALSE(peer.SendRequest(1, {}));
}

TEST(PeerBase, ProtocolViolationsAreExceptions) {
  struct Case {
    const char* what;
    Bytes sent;
  };
  const Bytes half = net::Encode(net::MakeResponse(1, 0, {{1, std::string("[]")}}));
  // The garbage announces 2,880,154,539 body bytes (0xABABABAB) and sends 60. The cut frame keeps
  // its header and three body bytes, the kind and the code. The last case is well formed but for
  // the one text byte FF, with 15 matching its body size.
  const Case cases[] = {
      {"garbage", Bytes(64, 0xAB)},
      {"a request from the server", net::Encode(net::MakeRequest(1, {}))},
      {"closed inside a frame", Bytes(half.begin(), half.begin() + 7)},
      {"text that is not UTF-8", Concat(Header(15), Hex({2, 0, 1, 0, 0, 0, 1, 0, 1, 5, 0, 0, 0, 1, 0xFF}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedServer server([&c](asio::ip::tcp::socket& s) {
      // The client may drop the connection while the server is still writing. With an error code
      // the calls do not throw, and an exception leaving the server's thread would end the
      // program.
      std::error_code ec;
      asio::write(s, asio::buffer(c.sent), ec);
      s.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
      ReadRequest(s);
    });
    RecordingPeer peer;
    peer.Connect("127.0.0.1", server.port);
    ASSERT_TRUE(peer.ServiceUntil(2));
    // Leaves time for a late callback: the violation must end in one exception, with no disconnect
    // after it.
    std::this_thread::sleep_for(20ms);
    peer.Service();
    EXPECT_EQ(peer.calls, (std::vector<std::string>{"connected", "exception"}));
  }
}

TEST(PeerBase, ResponsesAboveTheLimitAreRefused) {
  ScriptedServer server([](asio::ip::tcp::socket& s) {
    std::error_code ec;
    // The body comes to 2014 bytes, 14 of layout and 2000 of text, against the limit of 1024 set
    // below.
    asio::write(s, asio::buffer(net::Encode(net::MakeResponse(1, 0, {{1, std::string(2000, 'a')}}))), ec);
    ReadRequest(s);
  });
  PeerBase::Options small;
  small.maxFrameBytes = 1024;
  RecordingPeer peer(small);
  peer.Connect("127.0.0.1", server.port);
  ASSERT_TRUE(peer.ServiceUntil(2));
  EXPECT_EQ(peer.calls, (std::vector<std::string>{"connected", "exception"}));
  EXPECT_NE(peer.lastError.message.find("too large"), std::string::npos);
}

TEST(PeerBase, ReconnectingForgetsTheEarlierConnection) {
  const int dead = FreePort();
  ScriptedServer server([](asio::ip::tcp::socket& s) { ReadRequest(s); });
  RecordingPeer peer;
  peer.Connect("127.0.0.1", dead);
  peer.Connect("127.0.0.1", server.port);  // before anything about the first was delivered
  ASSERT_TRUE(peer.ServiceUntil(1));
  // Time for the refusal of the first attempt to turn up. Had the peer kept it, an exception would
  // join the list.
  std::this_thread::sleep_for(50ms);
  peer.Service();
  EXPECT_EQ(peer.calls, (std::vector<std::string>{"connected"}));
}
