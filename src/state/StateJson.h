// The JSON form of the records and of the six saved lists.
//
// Member names are exactly the records' field names; empty entries and absent values are
// null; floats are written so that they read back bit-identical. Reading is strict about
// types: a value of the wrong type is an error, reported with its path.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "state/Records.h"

class DataManager;

// Raised when stored JSON does not have the shape of the records; what() names the path.
struct StateFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

nlohmann::json ToJson(const DataPlayer&);
nlohmann::json ToJson(const DataCha&);
nlohmann::json ToJson(const DataGoods&);
nlohmann::json ToJson(const DataAttribute&);
nlohmann::json ToJson(const DataVip&);
nlohmann::json ToJson(const Data排行榜&);

// The value stored under one save key, as JSON.
nlohmann::json KeyToJson(const DataManager& dm, const std::string& key);
// Replaces the list under one save key with the one read from json (throws StateFormatError).
// Given refused (loading a save), a record that cannot be read is refused alone: its entry is
// left empty (in a list whose entries may not be empty, the bad member alone takes its
// default), and refused gets why, with its path. The key's shape (a list of the right
// length) is still required.
void KeyFromJson(DataManager& dm, const std::string& key, const nlohmann::json& json,
                 std::vector<std::string>* refused = nullptr);
// All six lists: {"listPlayer": [...], "listInventory": [...], ...}.
nlohmann::json StateToJson(const DataManager& dm);

// The same JSON as stored text, the form the save store holds. KeyToText writes members in
// record field order; KeyFromText reads any valid JSON of the records' shape (throws
// StateFormatError, also for text that is not JSON at all) and is fast for the text that
// KeyToText writes. Both sides of a save go through these two.
std::string KeyToText(const DataManager& dm, const std::string& key);
void KeyFromText(DataManager& dm, const std::string& key, std::string_view text,
                 std::vector<std::string>* refused = nullptr);

// A list of goods kept outside the six keys (the battle loot that waits for room in the bag),
// in the same JSON form. Reading throws StateFormatError.
std::string GoodsListToText(const ListRef<DataGoods>& list);
// A list of generals or legions outside the six keys (a battle's snapshot, a replay), in the
// same JSON form. Reading throws StateFormatError.
nlohmann::json CharsToJson(const ListRef<DataCha>& list);
ListRef<DataCha> CharsFromJson(const nlohmann::json& json);
ListRef<DataGoods> GoodsListFromText(std::string_view text);
