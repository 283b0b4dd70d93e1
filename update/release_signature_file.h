#pragma once
// Release signatures of files on disk (the trailer: update/release_signature.h).
// Each function reads the file once, in whole, from one open descriptor,
// whatever size the file claims, and never follows a symbolic link in its
// last component; anything but a regular file is refused.

#include <cstdint>
#include <span>
#include <string>

#include "update/release_signature.h"

namespace tessel {

// Checks the signed release in FileName against PublicKey (raw, 32 bytes).
TSignatureCheck VerifyReleaseFile(const std::string& fileName, std::span<const uint8_t> publicKey);

// Checks FileName and, when the signature holds, cuts the trailer off the
// file in place (synced), so what stays is exactly what was verified. A file
// that fails is left as it was.
TSignatureCheck StripReleaseFile(const std::string& fileName, std::span<const uint8_t> publicKey);

// Checks From and, when the signature holds, writes the release without its
// trailer to To, a new file (never an existing one, never through a link)
// with Mode (less the umask), synced. A failed write leaves no To behind.
TSignatureCheck CopyReleaseContent(const std::string& from, const std::string& to, std::span<const uint8_t> publicKey,
                                   unsigned mode = 0600);

}  // namespace tessel
