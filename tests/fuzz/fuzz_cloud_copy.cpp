// Feeds arbitrary text as a cloud copy of the save, as the start screen reads one fetched from
// the server: it is refused with a reason or read, and the game's checks of its lists never
// crash. What reads must write back to a text that reads to the same lists and preferences.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/services/CloudSync.h"
#include "state/CloudRestore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CloudCopy copy{7, "2026-12-25 21:00:00", 3, std::string(reinterpret_cast<const char*>(data), size)};
  std::string why;
  std::optional<SaveSnapshot> save = SaveCopyFromCloud(copy, why);
  if (!save) {
    if (why.empty()) std::abort();
    return 0;
  }
  cloud::CopyReads(*save, why);
  copy.save = SaveCopyText(*save);
  std::optional<SaveSnapshot> again = SaveCopyFromCloud(copy, why);
  if (!again || again->lists != save->lists || again->prefs != save->prefs) std::abort();
  return 0;
}
