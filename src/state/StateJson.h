// The JSON form of the records and of the six saved lists: one writer and one reader, for
// the saves and for every other copy of the records kept as text.
//
// Member names are exactly the records' field names, written in field order; empty entries
// and absent values are null; floats are written so that they read back bit-identical (NaN
// and the infinities as the texts "NaN", "Infinity", "-Infinity"). The reader takes any valid
// JSON of the records' shape in one pass, without building a tree: members in any order,
// spaced or compact, escapes, unknown members skipped. It is strict about types: a value of
// the wrong type is an error, reported with its path (listTeam[1].listEquip[0].level).
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "state/Records.h"

class DataManager;

// Raised when stored JSON does not have the shape of the records; what() names the path, or
// the byte where a text stops being JSON.
struct StateFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The stored text of one save key, the form the save store holds.
std::string KeyToText(const DataManager& dm, const std::string& key);
// Replaces the list under one save key with the one read from text (throws StateFormatError).
// Given refused (loading a save), a record that cannot be read is refused alone: its entry is
// left empty (in a list whose entries may not be empty, the bad member alone takes its
// default), and refused gets why, with its path. The key's shape (a list of the right
// length) is still required, and a text that is not JSON is refused whole. The list is read
// whole before it is swapped in, so a refused key leaves the loaded list as it was.
void KeyFromText(DataManager& dm, const std::string& key, std::string_view text,
                 std::vector<std::string>* refused = nullptr);

// A list of goods kept outside the six keys (the battle loot that waits for room in the bag).
// Reading refuses a damaged entry alone and throws StateFormatError for the rest.
std::string GoodsListToText(const ListRef<DataGoods>& list);
ListRef<DataGoods> GoodsListFromText(std::string_view text);
// A list of generals or legions outside the six keys (a battle's snapshot, a roster's
// fingerprint). Reading throws StateFormatError.
std::string CharsToText(const ListRef<DataCha>& list);
ListRef<DataCha> CharsFromText(std::string_view text);

// The same JSON as a tree, for the automation driver, which walks and edits the state by
// path; these go through the text above.
nlohmann::json ToJson(const DataPlayer&);
nlohmann::json ToJson(const DataCha&);
nlohmann::json ToJson(const DataGoods&);
nlohmann::json ToJson(const DataAttribute&);
nlohmann::json ToJson(const DataVip&);
nlohmann::json ToJson(const Data排行榜&);
nlohmann::json KeyToJson(const DataManager& dm, const std::string& key);
void KeyFromJson(DataManager& dm, const std::string& key, const nlohmann::json& json,
                 std::vector<std::string>* refused = nullptr);
// All six lists: {"listPlayer": [...], "listInventory": [...], ...}.
nlohmann::json StateToJson(const DataManager& dm);
