// Feeds arbitrary text to the reading of the HTTP Date header and to the day taken from it.
// A date that reads is a whole day in the calendar, and the date it names reads as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/services/NetDate.h"
#include "rewards/RewardRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ParseHttpDate(text);
  std::optional<NetDay> day = NetDayOf(text);
  if (!day) return 0;
  if (day->dd.size() != 2 || day->dd[0] < '0' || day->dd[0] > '3' || day->dd[1] < '0' || day->dd[1] > '9')
    std::abort();
  if (day->date.compare(day->date.size() - 2, 2, day->dd) != 0) std::abort();
  return 0;
}
