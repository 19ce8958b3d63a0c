// Whether the game fills the screen. The window hands in how to ask and how to switch; with
// no window (headless runs, tests) the choice is only kept here, so it reads back the same.
#pragma once

#include <functional>
#include <utility>

class WindowMode {
 public:
  bool Fullscreen() const { return query_ ? query_() : fullscreen_; }
  void SetFullscreen(bool on) {
    fullscreen_ = on;
    if (apply_) apply_(on);
  }
  void Attach(std::function<bool()> query, std::function<void(bool)> apply) {
    query_ = std::move(query);
    apply_ = std::move(apply);
  }

 private:
  bool fullscreen_ = false;
  std::function<bool()> query_;
  std::function<void(bool)> apply_;
};
