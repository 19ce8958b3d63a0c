// A copy of the tests' configuration with some values changed, for tests that need a
// setting of their own (a local server's address, a slow video).
//
//   std::string path = ConfigWith(temp, {{"rewards.date_url", "\"http://127.0.0.1:4000/\""}});
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"

// Each pair is "section.key" and the TOML value that replaces the file's.
inline std::string ConfigWith(TempDir& dir, const std::vector<std::pair<std::string, std::string>>& values) {
  std::ifstream in(std::string(LEGIONS_TEST_DIR) + "/support/test-config.toml");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  for (const auto& [dotted, value] : values) {
    const auto dot = dotted.find('.');
    const std::string section = "[" + dotted.substr(0, dot) + "]\n";
    const std::string key = dotted.substr(dot + 1) + " =";
    const auto s = text.find(section);
    if (s == std::string::npos) throw std::runtime_error("no section " + section);
    auto k = text.find("\n" + key, s);
    if (k == std::string::npos) throw std::runtime_error("no key " + dotted);
    ++k;
    const auto end = text.find('\n', k);
    text.replace(k, end - k, key + " " + value);
  }
  static int n = 0;
  const std::string path = dir.File("config-" + std::to_string(++n) + ".toml");
  std::ofstream(path) << text;
  return path;
}
