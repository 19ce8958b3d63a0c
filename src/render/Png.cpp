/*
 * Saves 8-bit pixels held in memory as a PNG through libpng's simplified API; both public
 * functions fix the channel count and share one writer, which returns false and fills `error` on
 * failure.
 */
#include "render/Png.h"

#include <png.h>

#include <cstring>
#include <filesystem>

namespace {

// One writer for both layouts: `channels` is 3 (RGB) or 4 (RGBA).
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& pixels, int channels,
              bool bottomUp, std::string& error) {
  // The cast makes the product `size_t`, not `int`. A 4x2 RGB picture needs 4 * 2 * 3 = 24 bytes;
  // a longer buffer passes and its tail is ignored.
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * height * channels) {
    error = "no picture to write (" + std::to_string(width) + "x" + std::to_string(height) + ")";
    return false;
  }
  std::error_code ec;
  auto parent = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent and needs no directory. `ec` keeps this from throwing; a
  // directory that could not be made shows up as a failed write below.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // Rows are tightly packed, with no padding between them.
  const png_int_32 stride = width * channels;
  // A negative stride tells libpng the rows run bottom to top. On failure it removes the file.
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), bottomUp ? -stride : stride, nullptr)) {
    error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace

bool WritePngRgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb, bool bottomUp,
                 std::string& error) {
  return WritePng(path, width, height, rgb, 3, bottomUp, error);
}

// Rows must come top first here, as there is no flip option.
bool WritePngRgba(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
                  std::string& error) {
  return WritePng(path, width, height, rgba, 4, false, error);
}
