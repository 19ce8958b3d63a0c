// Feeds arbitrary text to the game's reading of the leaderboard server's rows. Rows that read
// hold what the page can show: names that are texts, numbers that are numbers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "leaderboard/排行榜Rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto rows = Read排行榜Rows(text);
  if (!rows) return 0;
  for (const Data排行榜& row : *rows) {
    if (row.name && row.name->size() > size) std::abort();
  }
  return 0;
}
