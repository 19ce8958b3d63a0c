/*
 * Splits the preferences over two places by key: the names listed in IsSetting go to the settings
 * store, and the others are game state held in state_ and written with the save. Every read and
 * write asks IsSetting first, so callers need not know where a key lives. TakeOver fills state_
 * from the save, or moves the keys out of the settings when the save holds none. Changes to state_
 * raise stateChanged_, and Flush then asks commitState_ to write them.
 */
#include "state/GamePrefs.h"

#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "platform/core/Log.h"

bool GamePrefs::IsSetting(const std::string& key) {
  // A key missing here still works, kept with the save; a new setting belongs here.
  static constexpr std::array<std::string_view, 13> kSettings = {
      "Name",        "新手引导",   "audio",      "volumeMusic",     "volumeEffects", "fullscreen",
      "battleSpeed", "autoAdvance", "cameraView", "graphicsQuality", "背包已看",      "leaderboardToken",
      "cloudSave"};
  for (std::string_view s : kSettings)
    if (key == s) return true;
  return false;
}

// The order protects against a kill at any point: the state is written into the save first and
// deleted from the settings only afterwards. A kill in between leaves both copies, and the next
// start takes the save's and finishes the deletion.
void GamePrefs::TakeOver(SaveStore& save) {
  if (std::optional<PrefMap> kept = save.GetPrefs()) {
    state_ = std::move(*kept);
    DeleteStateKeysFromSettings();  // left by a move that a kill interrupted
    return;
  }
  for (auto& [key, value] : settings_.Values())
    if (!IsSetting(key)) state_.emplace(key, std::move(value));
  if (!save.WriteAll({}, &state_)) {
    // The settings keep their copy in this case, so the move can be tried again from there if no
    // later save succeeds.
    stateChanged_ = true;  // the first save that reaches the file writes them
    return;
  }
  if (!state_.empty()) Log::Info("moved {} preferences that stand for game state into {}", state_.size(), save.Path());
  DeleteStateKeysFromSettings();
}

void GamePrefs::DeleteStateKeysFromSettings() {
  bool deleted = false;
  for (const auto& entry : settings_.Values())
    if (!IsSetting(entry.first)) {
      settings_.DeleteKey(entry.first);
      deleted = true;
    }
  if (deleted) settings_.Flush();
}

const PrefValue* GamePrefs::State(const std::string& key) const {
  auto it = state_.find(key);
  return it == state_.end() ? nullptr : &it->second;
}

// try_emplace copies the value, so it can still be compared when the key already exists. Writing 5
// over 5 returns without raising stateChanged_, which spares a needless save. The stored type
// counts too: the integer 1 and the float 1.0 are different values.
void GamePrefs::SetState(const std::string& key, PrefValue value) {
  auto [it, added] = state_.try_emplace(key, value);
  if (!added && it->second == value) return;
  it->second = std::move(value);
  stateChanged_ = true;
}

bool GamePrefs::HasKey(const std::string& key) {
  return IsSetting(key) ? settings_.HasKey(key) : State(key) != nullptr;
}

// Read as another type than it was written, a key gives the default, as in the file.
std::string GamePrefs::GetString(const std::string& key, const std::string& def) {
  if (IsSetting(key)) return settings_.GetString(key, def);
  const auto* v = State(key) ? std::get_if<std::string>(State(key)) : nullptr;
  return v ? *v : def;
}

int GamePrefs::GetInt(const std::string& key, int def) {
  if (IsSetting(key)) return settings_.GetInt(key, def);
  const auto* v = State(key) ? std::get_if<std::int64_t>(State(key)) : nullptr;
  // Stored integers have 64 bits; one such as 3000000000 gives the default instead of a wrapped
  // number.
  if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return def;
  return static_cast<int>(*v);
}

float GamePrefs::GetFloat(const std::string& key, float def) {
  if (IsSetting(key)) return settings_.GetFloat(key, def);
  const auto* v = State(key) ? std::get_if<double>(State(key)) : nullptr;
  return v ? static_cast<float>(*v) : def;
}

void GamePrefs::SetString(const std::string& key, const std::string& value) {
  if (IsSetting(key)) return settings_.SetString(key, value);
  SetState(key, value);
}

void GamePrefs::SetInt(const std::string& key, int value) {
  if (IsSetting(key)) return settings_.SetInt(key, value);
  SetState(key, static_cast<std::int64_t>(value));
}

void GamePrefs::SetFloat(const std::string& key, float value) {
  // A file keeps no NaN or infinity (SQLite stores NaN as NULL): such a value is refused and
  // the key keeps what it held, in memory and on disk alike.
  if (!std::isfinite(value)) {
    Log::Warn("preference {} is not changed: {} is not a number it can keep", key, value);
    return;
  }
  if (IsSetting(key)) return settings_.SetFloat(key, value);
  SetState(key, static_cast<double>(value));
}

void GamePrefs::DeleteKey(const std::string& key) {
  if (IsSetting(key)) return settings_.DeleteKey(key);
  // erase returns how many entries it removed, so deleting an absent key causes no save.
  if (state_.erase(key)) stateChanged_ = true;
}

void GamePrefs::DeleteAll() {
  settings_.DeleteAll();
  if (state_.empty()) return;
  state_.clear();
  stateChanged_ = true;
}

void GamePrefs::Flush() {
  settings_.Flush();
  // Without a commitState_ the flag stays set, and a later Flush can still commit the change.
  if (stateChanged_ && commitState_) commitState_();
}

std::optional<std::string> GamePrefs::GetJson(const std::string& key) {
  if (IsSetting(key)) return settings_.GetJson(key);
  const PrefValue* v = State(key);
  return v ? std::optional<std::string>(PrefValueJson(*v)) : std::nullopt;
}

PrefMap GamePrefs::Values() {
  PrefMap all = settings_.Values();
  // Where a key stands in both places, the state's value replaces the one from the settings,
  // matching what the getters return.
  for (const auto& [key, value] : state_) all.insert_or_assign(key, value);
  return all;
}
