/*
 * Keeps the latest 256 remembered messages in one process-wide queue; reading, clearing and
 * appending all take the same mutex, and reading copies the queue while the lock is still held.
 */
#include "platform/core/Log.h"

#include <mutex>

namespace Log {
namespace {
constexpr std::size_t kHistory = 256;
// Battles on worker threads may report too.
std::mutex gMutex;
std::deque<std::string>& Lines() {
  static std::deque<std::string> lines;
  return lines;
}
}  // namespace

std::deque<std::string> History() {
  std::lock_guard lock(gMutex);
  return Lines();
}
void ClearHistory() {
  std::lock_guard lock(gMutex);
  Lines().clear();
}
void Remember(std::string line) {
  std::lock_guard lock(gMutex);
  Lines().push_back(std::move(line));
  if (Lines().size() > kHistory) Lines().pop_front();
}

}  // namespace Log
