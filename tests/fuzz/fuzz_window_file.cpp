// Feeds arbitrary text to the reading of window.txt. A place that reads is one the window can
// take, and writing it gives a text that reads back as the same place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/WindowFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<WindowGeometry> g = ParseGeometry(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!g) return 0;
  if (g->width < 320 || g->height < 180 || g->width > 16384 || g->height > 16384) std::abort();
  std::optional<WindowGeometry> again = ParseGeometry(GeometryText(*g));
  if (!again || again->x != g->x || again->y != g->y || again->width != g->width || again->height != g->height ||
      again->maximized != g->maximized)
    std::abort();
  return 0;
}
