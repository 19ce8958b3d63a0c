/*
 * Turns a window's place and size into one line of text and back, and keeps that line in a file.
 * ReadGeometry hands what it read to ParseGeometry, which alone decides whether the numbers are
 * usable. WriteGeometry stores what GeometryText builds, in the field order the parser expects.
 */
#include "app/WindowFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

std::optional<WindowGeometry> ParseGeometry(std::string_view text) {
  std::istringstream in{std::string(text)};
  WindowGeometry g;
  int maximized = 0;
  if (!(in >> g.x >> g.y >> g.width >> g.height >> maximized)) return std::nullopt;
  // The limits are inclusive: 320 by 180 passes, a width of 319 or 16385 does not.
  if (g.width < 320 || g.height < 180 || g.width > 16384 || g.height > 16384) return std::nullopt;
  g.maximized = maximized != 0;
  return g;
}

std::string GeometryText(const WindowGeometry& g) {
  return std::to_string(g.x) + ' ' + std::to_string(g.y) + ' ' + std::to_string(g.width) + ' ' +
         std::to_string(g.height) + ' ' + (g.maximized ? "1" : "0") + '\n';
}

std::optional<WindowGeometry> ReadGeometry(const std::string& path) {
  constexpr off_t kMaxFile = 256;
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; O_NOFOLLOW makes a symbolic
  // link at the path fail.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  char buf[kMaxFile];
  ssize_t got = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFile) got = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (got < 0) return std::nullopt;
  return ParseGeometry(std::string_view(buf, static_cast<std::size_t>(got)));
}

void WriteGeometry(const std::string& path, const WindowGeometry& g) {
  const std::string temp = path + ".new";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << GeometryText(g);
    if (!out) return;
  }
  // With an error code the rename does not throw; if it fails, the old file stays.
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
}
