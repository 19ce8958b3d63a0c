#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <filesystem>

#include "render/Png.h"
#include "support/TempDir.h"

namespace {

std::vector<std::uint8_t> ReadRgb(const std::string& path, int& w, int& h) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> px(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return {};
  w = static_cast<int>(image.width);
  h = static_cast<int>(image.height);
  return px;
}

TEST(Png, BottomUpRowsAreWrittenTopDown) {
  TempDir dir;
  // Two columns, three rows, as OpenGL reads them: the first row is the bottom one.
  const std::vector<std::uint8_t> gl = {
      255, 0, 0, 255, 0, 0,    // bottom: red
      0, 255, 0, 0, 255, 0,    // middle: green
      0, 0, 255, 10, 20, 30,   // top: blue, then a dark pixel
  };
  const std::string path = dir.File("shots/frame.png");  // the folder does not exist yet
  std::string error;
  ASSERT_TRUE(WritePngRgb(path, 2, 3, gl, true, error)) << error;
  int w = 0, h = 0;
  auto px = ReadRgb(path, w, h);
  ASSERT_EQ(w, 2);
  ASSERT_EQ(h, 3);
  const std::vector<std::uint8_t> topDown = {0, 0, 255, 10, 20, 30, 0, 255, 0, 0, 255, 0, 255, 0, 0, 255, 0, 0};
  EXPECT_EQ(px, topDown);

  ASSERT_TRUE(WritePngRgb(path, 2, 3, gl, false, error)) << error;
  EXPECT_EQ(ReadRgb(path, w, h), gl);
}

TEST(Png, FailureSaysWhyAndLeavesNoFile) {
  TempDir dir;
  TempDir::WriteBytes(dir.File("plain"), "x");
  std::string error;
  // A path through a regular file cannot be created.
  EXPECT_FALSE(WritePngRgb(dir.File("plain/shot.png"), 1, 1, {1, 2, 3}, true, error));
  EXPECT_NE(error.find("plain/shot.png"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(WritePngRgb(dir.File("empty.png"), 0, 0, {}, true, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(dir.List(), std::vector<std::string>{"plain"});
}

}  // namespace
