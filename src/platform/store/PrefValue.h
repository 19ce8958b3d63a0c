// One preference value as the stores keep it: a text, an integer or a float (held as the
// double of the float, which converts back exactly). Used to carry preferences between the
// two stores and to write them with a save.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

using PrefValue = std::variant<std::string, std::int64_t, double>;
// Ordered by key, so two maps holding the same values compare equal and write the same rows.
using PrefMap = std::map<std::string, PrefValue>;

// The value as JSON (string, integer or float) for tools; a float that is not finite is null.
std::string PrefValueJson(const PrefValue& value);
