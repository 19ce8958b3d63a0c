#include "TokenHash.h"

#include <sodium.h>

#include <stdexcept>

namespace lb {

namespace {
// libsodium picks its random source and its fastest hash code once; safe to ask again.
void Start() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}
}  // namespace

net::Bytes RandomBytes(std::size_t n) {
  Start();
  net::Bytes out(n);
  if (n > 0) randombytes_buf(out.data(), n);
  return out;
}

net::Bytes HashToken(const net::Bytes& salt, std::string_view token) {
  Start();
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  crypto_hash_sha256_update(&state, salt.data(), salt.size());
  crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(token.data()), token.size());
  net::Bytes out(crypto_hash_sha256_BYTES);
  crypto_hash_sha256_final(&state, out.data());
  return out;
}

bool SameHash(const net::Bytes& a, const net::Bytes& b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace lb
