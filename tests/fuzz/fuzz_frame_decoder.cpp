// Feeds arbitrary bytes to the frame decoder, whole and as a stream, and checks that what
// it accepts encodes back to the same frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/net/Frame.h"

namespace {

void CheckRoundTrip(const net::Frame& f) {
  const net::Bytes again = net::Encode(f);
  net::Decoded d = net::DecodeBody(again.data() + net::kHeaderSize, again.size() - net::kHeaderSize);
  if (!d.frame || net::Encode(*d.frame) != again) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  net::Decoded d = net::DecodeBody(data, size);
  if (d.frame.has_value() == (d.error != net::FrameError::None)) std::abort();
  if (d.frame) CheckRoundTrip(*d.frame);

  // The same bytes as a stream, cut into uneven chunks. The first byte is not part of the
  // stream: it picks the reader's limit (16 to 4096) and whether the stream gets a header
  // announcing its true length. Taking the limit from the header's own bytes would keep it
  // below every length that header announces, and no body would ever be assembled.
  if (size == 0) return 0;
  const std::size_t limit = 16u * (1u + (data[0] >> 1) % 256u);
  net::Bytes stream;
  if (data[0] & 1) {
    const std::size_t body = size - 1;
    stream = {static_cast<std::uint8_t>(body >> 24), static_cast<std::uint8_t>(body >> 16),
              static_cast<std::uint8_t>(body >> 8), static_cast<std::uint8_t>(body)};
  }
  stream.insert(stream.end(), data + 1, data + size);
  net::FrameReader reader(limit);
  std::size_t at = 0;
  std::size_t chunk = 1;
  while (at < stream.size()) {
    const std::size_t n = std::min(chunk, stream.size() - at);
    const std::size_t used = reader.Feed(stream.data() + at, n);
    if (used > n) std::abort();
    at += used;
    if (reader.Failed()) {
      // A failed reader takes nothing more.
      if (at < stream.size() && reader.Feed(stream.data() + at, stream.size() - at) != 0) std::abort();
      break;
    }
    // Having used bytes and being outside a frame, the reader holds a finished one: it must
    // refuse more bytes until that is taken.
    const bool holding = used > 0 && !reader.InFrame();
    if (holding && at < stream.size() && reader.Feed(stream.data() + at, 1) != 0) std::abort();
    if (auto f = reader.Take()) {
      if (!holding) std::abort();
      CheckRoundTrip(*f);
      if (net::Encode(*f).size() - net::kHeaderSize > limit) std::abort();  // above the limit yet accepted
    } else if (holding || used == 0) {
      std::abort();  // a reader that neither takes nor fails
    }
    chunk = chunk * 3 % 17 + 1;
  }
  return 0;
}
