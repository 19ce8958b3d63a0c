// Player names as the board keeps them: one spelling per name, nothing hidden in it.
//
// A name is brought to Unicode NFC (so "e" + combining accent and the precomposed letter are
// the same name) and trimmed of spaces at both ends. Names carrying control characters,
// format characters (zero-width space, direction overrides, joiners), other characters that
// draw nothing, or only spaces are refused: they would let a look-alike sit beside a real
// name on the board.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lb {

struct NameCheck {
  std::optional<std::string> name;  // the name to record
  std::string error;                // why it was refused
};

// raw must be well-formed UTF-8 (the upload parser checks that).
NameCheck NormaliseName(std::string_view raw);

}  // namespace lb
