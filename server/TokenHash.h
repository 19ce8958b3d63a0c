// Proof of name ownership without keeping the proof: the server stores a random salt and
// SHA-256(salt || token) for the first token that uploaded a name, never the token itself.
#pragma once

#include <string_view>

#include "platform/net/Frame.h"

namespace lb {

inline constexpr std::size_t kSaltBytes = 16;

// Bytes from the system's cryptographic generator (libsodium, like every hash and secret
// compare of the server); throws std::runtime_error if libsodium cannot start.
net::Bytes RandomBytes(std::size_t n);
net::Bytes HashToken(const net::Bytes& salt, std::string_view token);
// Compares in time that does not depend on where the hashes differ.
bool SameHash(const net::Bytes& a, const net::Bytes& b);

}  // namespace lb
