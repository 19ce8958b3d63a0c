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

  // The same bytes as a stream with a small limit, cut into uneven chunks.
  net::FrameReader reader(size > 0 ? data[0] * 64u : 64u);
  std::size_t at = 0;
  std::size_t chunk = 1;
  while (at < size && !reader.Failed()) {
    const std::size_t n = std::min(chunk, size - at);
    const std::size_t used = reader.Feed(data + at, n);
    if (used > n) std::abort();
    at += used;
    if (auto f = reader.Take()) CheckRoundTrip(*f);
    else if (used == 0 && !reader.Failed()) std::abort();  // a reader that neither takes nor fails
    chunk = chunk * 3 % 17 + 1;
  }
  return 0;
}
