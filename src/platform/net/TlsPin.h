// The pin of a TLS server: the SHA-256 of its certificate's public key (the DER
// SubjectPublicKeyInfo), as 64 lower-case hex digits. Pinning the key rather than the
// certificate lets the server renew its certificate with the same key without every game
// changing its config.
#pragma once

#include <string>

typedef struct x509_st X509;

namespace net {

std::string TlsPinOf(X509* certificate);
// The pin of the first certificate in a PEM file; empty with the reason in *error.
std::string TlsPinOfFile(const std::string& pemPath, std::string* error);
// 64 hex digits (either case).
bool LooksLikeTlsPin(const std::string& pin);

}  // namespace net
