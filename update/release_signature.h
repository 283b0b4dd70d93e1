#pragma once
// The signature of a release as the update server hands it out (a ZIP or a
// bare program file): a trailer after the release's bytes,
//
//   8 bytes  magic "TESSIG\r\n"
//   1 byte   format, 2
//  16 bytes  the release's version, printable ASCII, padded with NUL bytes
//  64 bytes  Ed25519 signature over every byte before it: the release, the
//            magic, the format and the version
//
// The version is signed so that nobody can pass off an older genuine release
// as the newest one (a rollback to a version with a known fault). Format 1
// signed the bytes alone and is refused.
//
// The release is checked with the signer's raw public key before anything of
// it is unpacked or started, and the trailer is cut off afterwards. An
// Ed25519 signature does not say which key made it, so a foreign signer and
// changed bytes look the same: the signature does not match.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessel {

// The CR LF in the magic is there to be damaged by a transfer in text mode.
inline constexpr std::array<uint8_t, 8> ReleaseSignatureMagic = {'T', 'E', 'S', 'S', 'I', 'G', '\r', '\n'};
inline constexpr uint8_t ReleaseSignatureFormat = 2;
inline constexpr size_t ReleaseVersionSize = 16;
inline constexpr size_t Ed25519SignatureSize = 64;
inline constexpr size_t Ed25519KeySize = 32;
inline constexpr size_t ReleaseTrailerSize =
    ReleaseSignatureMagic.size() + 1 + ReleaseVersionSize + Ed25519SignatureSize;

// The largest signed release read into memory, its trailer included (the
// download's limit too): the signature covers the whole file, and Ed25519
// verifies it in one piece.
inline constexpr uint64_t ReleaseSizeLimit = uint64_t(256) << 20;

enum class TSignatureStatus {
  Valid,
  NoTrustedKey,  // the key given is not 32 bytes (the build names no signer)
  FileError,     // the file cannot be read or cut, is no regular file or is too large
  Missing,       // no trailer at the end
  Malformed,     // a trailer cut short, of an old or unknown format, or with no version
  Mismatch,      // the signature does not verify with the key: another signer, or changed bytes
};

struct TSignatureCheck {
  TSignatureStatus Status = TSignatureStatus::Missing;
  // Why it failed, to follow the file's name in a log line; empty when valid.
  std::string Reason;
  // The length of the release without its trailer (when there is one).
  uint64_t ContentSize = 0;
  // The version the signer gave the release; empty unless valid.
  std::string Version;
  explicit operator bool() const { return Status == TSignatureStatus::Valid; }
};

// Checks signed release bytes against PublicKey (raw, 32 bytes).
TSignatureCheck VerifyRelease(std::span<const uint8_t> signedBytes, std::span<const uint8_t> publicKey);

// Whether Version can go into a trailer: 1 to 16 printable ASCII characters.
bool IsReleaseVersionText(const std::string& version);

// The bytes a signature covers after the release: magic, format and version
// (which must pass IsReleaseVersionText).
std::vector<uint8_t> ReleaseTrailerHead(const std::string& version);

}  // namespace tessel
