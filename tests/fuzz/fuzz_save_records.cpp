// Feeds arbitrary text to the loader of each saved list (the first byte picks the key) and to
// the reader of the loot kept beside them, as a save being loaded reads them: refusing a bad
// record alone. What loads must write back to text that loads to the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "state/DataManager.h"
#include "state/StateJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto& keys = DataManager::SaveKeys();
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] >= keys.size()) {
    try {
      ListRef<DataGoods> loot = GoodsListFromText(text);
      const std::string written = GoodsListToText(loot);
      if (GoodsListToText(GoodsListFromText(written)) != written) std::abort();
    } catch (const StateFormatError&) {
    }
    return 0;
  }
  const std::string& key = keys[data[0]];
  DataManager loaded;
  std::vector<std::string> refused;
  try {
    KeyFromText(loaded, key, text, &refused);
  } catch (const StateFormatError&) {
    return 0;
  }
  const std::string written = KeyToText(loaded, key);
  DataManager again;
  std::vector<std::string> refusedAgain;
  KeyFromText(again, key, written, &refusedAgain);  // must not throw: it is the game's own text
  if (!refusedAgain.empty() || KeyToText(again, key) != written) std::abort();
  // The strict reader (scripts) accepts it as well, to the same lists.
  DataManager strict;
  KeyFromText(strict, key, written);
  if (KeyToText(strict, key) != written) std::abort();
  return 0;
}
