// Named sprites. There are no art files: icons, grade marks and portraits are described by
// a background, a frame and a glyph, generated at start-up and drawn by the presenter.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/ui/Widgets.h"

struct SpriteDesc {
  Color background{0.2f, 0.2f, 0.2f, 1};
  Color frame{0.8f, 0.8f, 0.8f, 1};
  std::string glyph;  // one or two characters drawn in the middle
  Color glyphColor = Colors::White;
  bool round = false;
  // A model of the world that a window draws as the picture, lit and inside the frame, in
  // place of the glyph (headless runs and scripts see the same sprite by its name). Its
  // tinted parts take `modelTint`.
  std::string model{};
  Color modelTint = Colors::White;
};

class Sprites {
 public:
  void Add(const std::string& collection, const std::string& name, SpriteDesc d) {
    if (!sprites_.count(name)) collections_[collection].push_back(name);
    sprites_[name] = std::move(d);
  }
  const SpriteDesc* Find(const std::string& name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : &it->second;
  }
  // Every sprite, by name.
  template <class Fn>
  void ForEach(Fn&& fn) const {
    for (const auto& [name, d] : sprites_) fn(name, d);
  }
  // Every sprite name of a collection, in the order they were added.
  const std::vector<std::string>& Collection(const std::string& name) const {
    static const std::vector<std::string> none;
    auto it = collections_.find(name);
    return it == collections_.end() ? none : it->second;
  }

 private:
  std::map<std::string, SpriteDesc> sprites_;
  std::map<std::string, std::vector<std::string>> collections_;
};
