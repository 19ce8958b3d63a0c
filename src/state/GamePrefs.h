// The preference store the game sees. Settings (the player name, the tutorial flag, the
// volume, the battle speed, the leaderboard token) live in the preference file. Every other
// key stands for game state (a redeemed gift code, the day's video count and its date, a
// first recruit's flag, loot waiting for room in the bag) and is kept with the save: held
// here, and written by the data owner in the same transaction as the six lists, so that a
// kill can never keep a reward without its flag, or a flag without its reward.
//
// Flush commits the settings to their file and, when a state key changed, saves the game.
#pragma once

#include <functional>

#include "platform/store/PrefStore.h"
#include "platform/store/SaveStore.h"

class GamePrefs final : public PrefStore {
 public:
  explicit GamePrefs(PrefStore& settings) : settings_(settings) {}

  // Whether the key is a setting, kept in the preference file; every other key is state.
  static bool IsSetting(const std::string& key);

  // At start: the state keys the save keeps or, the first time, the ones the preference file
  // still holds, moved: copied into the save in one transaction, then deleted from the file.
  // A kill between the two leaves the save's copy in charge; the next start deletes the
  // leftovers. While the save cannot be written they stay where they are and are written
  // with the first save that reaches the file.
  void TakeOver(SaveStore& save);
  // How a changed state key is committed: the program saves the game (lists and keys).
  void SetCommitState(std::function<void()> commit) { commitState_ = std::move(commit); }
  const PrefMap& StateValues() const { return state_; }
  // Whether a state key changed since the values were last handed to a save.
  bool StateChanged() const { return stateChanged_; }
  void StateHandedToSave() { stateChanged_ = false; }

  bool HasKey(const std::string& key) override;
  std::string GetString(const std::string& key, const std::string& def = "") override;
  int GetInt(const std::string& key, int def = 0) override;
  float GetFloat(const std::string& key, float def = 0.0f) override;
  void SetString(const std::string& key, const std::string& value) override;
  void SetInt(const std::string& key, int value) override;
  void SetFloat(const std::string& key, float value) override;
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override;
  void Flush() override;
  std::optional<std::string> GetJson(const std::string& key) override;
  PrefMap Values() override;
  bool Writable() const override { return settings_.Writable(); }
  std::vector<std::string> MovedAside() const override { return settings_.MovedAside(); }

 private:
  void SetState(const std::string& key, PrefValue value);
  const PrefValue* State(const std::string& key) const;
  void DeleteStateKeysFromSettings();

  PrefStore& settings_;
  PrefMap state_;
  bool stateChanged_ = false;
  std::function<void()> commitState_;
};
