#pragma once
// Signing keys made in the test with OpenSSL and written as PEM files, and
// signed releases made with them.

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "update/openssl_handles.h"
#include "update/release_signer.h"

namespace tessel::test {

struct TTestKey {
  std::string PemFile;
  std::vector<uint8_t> PublicKey;  // raw; empty for a key that is no Ed25519 key
};

// A new private key of Algorithm ("ED25519", or "EC" on P-256) in Folder/Name.pem.
inline TTestKey MakeTestKey(const std::string& folder, const std::string& name,
                            const std::string& algorithm = "ED25519") {
  const TPKey key(algorithm == "EC" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")
                                    : EVP_PKEY_Q_keygen(nullptr, nullptr, algorithm.c_str()));
  if (!key) throw std::runtime_error("cannot make a " + algorithm + " key");
  TTestKey made{folder + "/" + name + ".pem", {}};
  const TBio file(BIO_new_file(made.PemFile.c_str(), "w"));
  if (!file || PEM_write_bio_PrivateKey(file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    throw std::runtime_error("cannot write " + made.PemFile);
  if (algorithm == "ED25519") {
    made.PublicKey.resize(32);
    size_t length = 32;
    EVP_PKEY_get_raw_public_key(key.get(), made.PublicKey.data(), &length);
  }
  return made;
}

inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Content followed by its trailer signed with Key as release Version.
inline std::vector<uint8_t> Signed(const std::vector<uint8_t>& content, const TTestKey& key,
                                   const std::string& version = "1.05") {
  std::vector<uint8_t> bytes = content;
  const std::vector<uint8_t> trailer = SignRelease(content, version, key.PemFile);
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  return bytes;
}

}  // namespace tessel::test
