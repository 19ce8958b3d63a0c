#include "platform/core/Log.h"

namespace Log {
namespace {
constexpr std::size_t kHistory = 256;
std::deque<std::string>& Lines() {
  static std::deque<std::string> lines;
  return lines;
}
}  // namespace

const std::deque<std::string>& History() { return Lines(); }
void ClearHistory() { Lines().clear(); }
void Remember(std::string line) {
  Lines().push_back(std::move(line));
  if (Lines().size() > kHistory) Lines().pop_front();
}

}  // namespace Log
