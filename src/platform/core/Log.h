// The debug log. Messages go to spdlog and are kept in a short in-memory history, so tests
// and the automation driver can check what the game reported.
#pragma once

#include <spdlog/spdlog.h>

#include <deque>
#include <string>

namespace Log {

// The most recent messages, oldest first (a copy: messages may arrive from any thread).
std::deque<std::string> History();
void ClearHistory();
void Remember(std::string line);

template <class... Args>
void Info(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  std::string s = fmt::format(fmt, std::forward<Args>(args)...);
  spdlog::info("{}", s);
  Remember(std::move(s));
}
template <class... Args>
void Warn(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  std::string s = fmt::format(fmt, std::forward<Args>(args)...);
  spdlog::warn("{}", s);
  Remember(std::move(s));
}
template <class... Args>
void Error(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  std::string s = fmt::format(fmt, std::forward<Args>(args)...);
  spdlog::error("{}", s);
  Remember(std::move(s));
}

}  // namespace Log
