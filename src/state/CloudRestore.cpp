/*
 * Swaps the local save for a cloud copy, or keeps the local one and sets the cloud's aside. A copy
 * travels as a SaveSnapshot: LocalCopy builds one from the store, CopyReads proves that it parses,
 * and KeepBackup writes it to a new file. TakeCloudCopy runs these checks and the backup before it
 * overwrites anything, and only then makes the preferences and the data owner read the new save.
 */
#include "state/CloudRestore.h"

#include <filesystem>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/CloudSync.h"
#include "platform/store/SaveStore.h"
#include "platform/store/SaveWriter.h"
#include "state/Game.h"
#include "state/GamePrefs.h"
#include "state/StateJson.h"

namespace cloud {

namespace {

// Version and date are stored under keys of their own beside the lists, so a backup file and the
// real save get the same set of entries.
std::vector<std::pair<std::string, std::string>> EntriesOf(const SaveSnapshot& copy) {
  auto entries = copy.lists;
  entries.emplace_back(DataManager::kVersionKey, std::to_string(copy.version));
  entries.emplace_back(DataManager::kDateKey, copy.date);
  return entries;
}

// Drops the separators and turns the space into a hyphen, so a time of 14:07:09 ends the stamp as
// -140709 and no colon gets into a file name.
std::string FileStamp() {
  std::string stamp = LocalTimeText(std::time(nullptr));  // "YYYY-MM-DD HH:MM:SS"
  std::string out;
  for (char c : stamp)
    if (c != '-' && c != ':') out += c == ' ' ? '-' : c;
  return out;
}

}  // namespace

SaveSnapshot LocalCopy(SaveStore& store, const DataManager& dm) {
  SaveSnapshot copy;
  copy.version = dm.SaveVersion();
  copy.date = dm.SaveDate();
  copy.teamLevel = dm.listPlayer && !dm.listPlayer->empty() && (*dm.listPlayer)[0] ? dm.Player().levelTeam : 1;
  // A key the store does not hold is left out; TakeCloudCopy takes a copy with no lists at all to
  // mean that there is nothing to back up.
  for (const std::string& key : DataManager::SaveKeys())
    if (std::optional<std::string> text = store.Get(key)) copy.lists.emplace_back(key, std::move(*text));
  copy.prefs = store.GetPrefs().value_or(PrefMap{});
  return copy;
}

bool CopyReads(const SaveSnapshot& copy, std::string& why) {
  // The records are parsed into a throwaway data owner, so a bad copy cannot disturb the running
  // game.
  DataManager scratch;
  for (const std::string& key : DataManager::SaveKeys()) {
    auto it = std::find_if(copy.lists.begin(), copy.lists.end(), [&](const auto& e) { return e.first == key; });
    if (it == copy.lists.end()) {
      why = "the copy has no " + key;
      return false;
    }
    std::vector<std::string> refused;
    try {
      KeyFromText(scratch, key, it->second, &refused);
    } catch (const StateFormatError& e) {
      why = e.what();
      return false;
    }
    // Records that were refused without an exception fail the copy too; the first one becomes the
    // reason.
    if (!refused.empty()) {
      why = refused.front();
      return false;
    }
  }
  return true;
}

std::string KeepBackup(const std::string& savePath, const SaveSnapshot& copy, const char* which) {
  const std::filesystem::path folder = std::filesystem::path(savePath).parent_path();
  std::string base = (folder / (std::string("save-backup-") + which + "-" + FileStamp())).string();
  std::string path = base + ".db";
  // A second backup within the same second gets -1, then -2, before the extension, so an earlier
  // file is not overwritten.
  for (int n = 1; std::filesystem::exists(path); ++n) path = base + "-" + std::to_string(n) + ".db";
  bool written = false;
  {
    std::unique_ptr<SaveStore> backup = SaveStore::Open(path);
    written = backup && backup->Writable() && backup->WriteAll(EntriesOf(copy), &copy.prefs);
  }
  if (!written) {
    Log::Error("cannot keep the {} save as {}", which, path);
    return "";
  }
  Log::Info("kept the {} save (version {}, {}) as {}", which, copy.version, copy.date, path);
  return path;
}

std::optional<std::string> TakeCloudCopy(World& world, const SaveSnapshot& cloud, std::string& error) {
  DataManager* dm = game::Data();
  SaveStore* store = world.Service<SaveStore>();
  SaveWriter* writer = world.Service<SaveWriter>();
  GamePrefs* prefs = world.Service<GamePrefs>();
  if (!dm || !dm->Loaded() || !store || !writer || !prefs) {
    error = "no save to write the copy into";
    return std::nullopt;
  }
  // Tested before the first change, so an unreadable copy costs the player nothing.
  if (!CopyReads(cloud, error)) return std::nullopt;
  // What the game holds now is in the file before it is copied.
  dm->Save();
  if (!dm->SavesReachTheFile() || !store->Writable()) {
    error = "the save cannot be written";
    return std::nullopt;
  }
  const SaveSnapshot local = LocalCopy(*store, *dm);
  std::string backup;
  // Without a successful backup the local save is not replaced.
  if (!local.lists.empty()) {
    backup = KeepBackup(store->Path(), local, "local");
    if (backup.empty()) {
      error = "the local save could not be kept aside";
      return std::nullopt;
    }
  }
  writer->Submit(EntriesOf(cloud), cloud.prefs);
  // The live preferences and lists are replaced only after the write is confirmed; a failed write
  // returns before either is touched.
  if (!writer->Wait()) {
    error = "the copy could not be written";
    return std::nullopt;
  }
  prefs->TakeOver(*store);
  prefs->StateHandedToSave();
  dm->Reload();
  if (CloudSync* sync = world.Service<CloudSync>()) sync->Adopted(cloud.version);
  Log::Info("continued from the cloud copy {} of {} (team level {})", cloud.version, cloud.date, cloud.teamLevel);
  return backup;
}

std::string KeepLocalSave(World& world, const SaveSnapshot& cloud) {
  DataManager* dm = game::Data();
  SaveStore* store = world.Service<SaveStore>();
  // The numbering moves past the cloud's version even if the backup below cannot be written.
  if (dm) dm->NumberAfter(cloud.version);
  return store ? KeepBackup(store->Path(), cloud, "cloud") : std::string();
}

}  // namespace cloud
