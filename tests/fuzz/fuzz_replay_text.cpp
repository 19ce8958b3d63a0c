// Feeds arbitrary text to the reader of a kept battle, as the replay list reads replays.db:
// it refuses or reads, never crashes; what it reads writes back to text that reads to the same
// text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "battle/BattleReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  BattleReplay r;
  std::string error;
  if (!ReplayFromText(text, r, error)) return 0;
  const std::string written = ReplayToText(r);
  BattleReplay again;
  if (!ReplayFromText(written, again, error) || ReplayToText(again) != written) std::abort();
  return 0;
}
