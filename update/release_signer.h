#pragma once
// Signing releases (the trailer of update/release_signature.h) with an Ed25519
// private key in a PEM file, for the release tooling and the tests. The key
// file never goes into the repository.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessel {

// A key file that cannot be read or holds no Ed25519 private key, a release
// that cannot be read or written, or a signature OpenSSL refuses.
class ESignError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The trailer that signs Content as release Version with the key in KeyFile.
// A version that IsReleaseVersionText refuses raises ESignError.
std::vector<uint8_t> SignRelease(std::span<const uint8_t> content, const std::string& version,
                                 const std::string& keyFile);

// Writes In followed by its trailer for Version to Out, a new file (removed
// again when the write fails).
void SignReleaseFile(const std::string& in, const std::string& out, const std::string& version,
                     const std::string& keyFile);

// The raw 32-byte public key of the private key in KeyFile.
std::vector<uint8_t> PublicKeyOf(const std::string& keyFile);

}  // namespace tessel
