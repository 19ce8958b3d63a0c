/*
 * Hashes a certificate's public key into a hex pin, for a certificate in memory or one loaded from
 * a PEM file, with an empty string as the result on failure.
 */
#include "platform/net/TlsPin.h"

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace net {

std::string TlsPinOf(X509* certificate) {
  if (!certificate) return "";
  unsigned char* der = nullptr;
  // With der null, OpenSSL allocates the output buffer, which is why it is freed after hashing;
  // the key is only borrowed from the certificate and must not be freed.
  const int len = i2d_PUBKEY(X509_get0_pubkey(certificate), &der);
  if (len <= 0) return "";
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, der, static_cast<unsigned long long>(len));
  OPENSSL_free(der);
  // 32 digest bytes become 64 digits, plus one char for the terminating NUL.
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return std::string(hex);
}

std::string TlsPinOfFile(const std::string& pemPath, std::string* error) {
  FILE* f = std::fopen(pemPath.c_str(), "r");
  if (!f) {
    if (error) *error = "cannot read the certificate " + pemPath;
    return "";
  }
  X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  if (!cert) {
    if (error) *error = pemPath + " holds no PEM certificate";
    return "";
  }
  std::string pin = TlsPinOf(cert);
  X509_free(cert);
  if (pin.empty() && error) *error = "cannot read the public key of " + pemPath;
  return pin;
}

bool LooksLikeTlsPin(const std::string& pin) {
  return pin.size() == 64 &&
         std::all_of(pin.begin(), pin.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace net
