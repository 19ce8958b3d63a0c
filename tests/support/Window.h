// What the tests of the real window share: keeping the OpenGL driver loaded for the leak
// checker, and screenshots read back as pixels.
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "render/Presenter.h"
#include "support/TempDir.h"

// SDL unloads the OpenGL driver when it quits; the leak checker then cannot see the
// driver's globals and reports everything they held. Keeping the driver loaded avoids
// those false reports, whatever the driver of the machine is. Call it once the window is up.
inline void PinGlDriver() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        if (name.find("/dri/") != std::string_view::npos || name.find("libgallium") != std::string_view::npos)
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

// A PNG file as top-down RGB, with its size in W and H; empty if it cannot be opened.
inline std::vector<std::uint8_t> ReadPngRgb(const std::string& path, int& w, int& h) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> px(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, px.data(), 0, nullptr);
  w = static_cast<int>(image.width);
  h = static_cast<int>(image.height);
  return px;
}

// The window's screenshot as DIR/NAME.png, read back as top-down RGB. With
// LEGIONS_SHOT_DIR=KEEP set, a copy stays in KEEP to look at.
inline std::vector<std::uint8_t> SaveShot(Presenter& presenter, const TempDir& dir, const std::string& name, int& w,
                                          int& h) {
  std::string path = dir.File(name + ".png"), error;
  EXPECT_TRUE(presenter.SaveScreenshot(path, error)) << error;
  if (const char* keep = std::getenv("LEGIONS_SHOT_DIR"))
    std::filesystem::copy_file(path, std::string(keep) + "/" + name + ".png",
                               std::filesystem::copy_options::overwrite_existing);
  return ReadPngRgb(path, w, h);
}
