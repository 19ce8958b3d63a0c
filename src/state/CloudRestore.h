// Taking a save from the cloud, and keeping the copy the player did not choose.
//
// Whichever copy is left (the local save when the cloud's is taken, the cloud's when the
// local one is kept) is written into a save file of its own in the data folder,
// "save-backup-local-YYYYmmdd-HHMMSS.db" or "save-backup-cloud-...": the same format as
// save.db, so putting it in save.db's place (with the game closed) brings it back.
#pragma once

#include <optional>
#include <string>

#include "platform/store/SaveSnapshot.h"

class DataManager;
class SaveStore;
class World;

namespace cloud {

inline constexpr const char* kSettingKey = "cloudSave";  // 1: the player keeps a copy in the cloud

// The save as the file holds it.
SaveSnapshot LocalCopy(SaveStore& store, const DataManager& dm);
// Whether the copy holds each of the six lists and every record in them reads; why says
// which does not.
bool CopyReads(const SaveSnapshot& copy, std::string& why);
// Writes the copy as a save file beside savePath; its path, or "" (logged) when it could not.
std::string KeepBackup(const std::string& savePath, const SaveSnapshot& copy, const char* which);
// Makes the cloud copy the game's save: first the local save goes to a backup file, then the
// copy is written in one transaction and the game reads it. Returns the backup's path ("" when
// there was no local save to keep); nullopt with error when nothing was changed.
std::optional<std::string> TakeCloudCopy(World& world, const SaveSnapshot& cloud, std::string& error);
// The local save goes on: the cloud copy is kept in a backup file, and the next save is
// numbered after it so that it replaces the cloud's. Returns the backup's path or "".
std::string KeepLocalSave(World& world, const SaveSnapshot& cloud);

}  // namespace cloud
