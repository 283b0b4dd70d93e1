#include "update/release_signature.h"

#include <openssl/evp.h>

#include <algorithm>

#include "update/openssl_handles.h"

namespace tessel {

namespace {

constexpr size_t HeadSize = ReleaseTrailerSize - Ed25519SignatureSize;
// Format 1 had no version: magic, format, signature.
constexpr size_t OldTrailerSize = ReleaseSignatureMagic.size() + 1 + Ed25519SignatureSize;

TSignatureCheck Failed(TSignatureStatus status, std::string reason, uint64_t contentSize = 0) {
  return TSignatureCheck{status, std::move(reason), contentSize, {}};
}

bool MagicAt(std::span<const uint8_t> bytes, size_t trailerSize) {
  return bytes.size() >= trailerSize &&
         std::equal(ReleaseSignatureMagic.begin(), ReleaseSignatureMagic.end(), bytes.end() - trailerSize);
}

// The version field: printable characters, then only NUL bytes.
std::string VersionIn(std::span<const uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), uint8_t(0));
  if (!std::all_of(end, field.end(), [](uint8_t b) { return b == 0; })) return {};
  const std::string version(field.begin(), end);
  return IsReleaseVersionText(version) ? version : std::string();
}

bool Ed25519Verifies(std::span<const uint8_t> content, std::span<const uint8_t> signature,
                     std::span<const uint8_t> publicKey) {
  const TPKey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
  const TMDContext context(EVP_MD_CTX_new());
  if (!key || !context) return false;
  // Ed25519 hashes internally: no digest is named, and the message goes in whole.
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(), content.data(), content.size()) == 1;
}

// A magic in the last bytes, but not where a whole trailer would start, is a
// trailer that lost bytes on the way.
bool HasCutTrailer(std::span<const uint8_t> bytes) {
  const auto tail = bytes.last(std::min(bytes.size(), ReleaseTrailerSize));
  return std::search(tail.begin(), tail.end(), ReleaseSignatureMagic.begin(), ReleaseSignatureMagic.end()) !=
         tail.end();
}

}  // namespace

TSignatureCheck VerifyRelease(std::span<const uint8_t> signedBytes, std::span<const uint8_t> publicKey) {
  if (publicKey.size() != Ed25519KeySize) return Failed(TSignatureStatus::NoTrustedKey, "this build trusts no signer");
  if (!MagicAt(signedBytes, ReleaseTrailerSize)) {
    if (MagicAt(signedBytes, OldTrailerSize))
      return Failed(TSignatureStatus::Malformed,
                    "its signature has the format " + std::to_string(signedBytes[signedBytes.size() - OldTrailerSize +
                                                                                 ReleaseSignatureMagic.size()]) +
                        ", which does not sign the version");
    if (HasCutTrailer(signedBytes)) return Failed(TSignatureStatus::Malformed, "its signature is cut short");
    return Failed(TSignatureStatus::Missing, "it carries no signature");
  }
  const uint64_t contentSize = signedBytes.size() - ReleaseTrailerSize;
  const auto trailer = signedBytes.subspan(contentSize);
  const uint8_t format = trailer[ReleaseSignatureMagic.size()];
  if (format != ReleaseSignatureFormat)
    return Failed(TSignatureStatus::Malformed, "its signature has the unknown format " + std::to_string(format),
                  contentSize);
  const std::string version = VersionIn(trailer.subspan(ReleaseSignatureMagic.size() + 1, ReleaseVersionSize));
  if (version.empty()) return Failed(TSignatureStatus::Malformed, "its signature names no version", contentSize);
  const auto signature = trailer.last(Ed25519SignatureSize);
  if (!Ed25519Verifies(signedBytes.first(contentSize + HeadSize), signature, publicKey))
    return Failed(TSignatureStatus::Mismatch, "its signature is not the trusted signer's, or its bytes were changed",
                  contentSize);
  return TSignatureCheck{TSignatureStatus::Valid, {}, contentSize, version};
}

bool IsReleaseVersionText(const std::string& version) {
  return !version.empty() && version.size() <= ReleaseVersionSize &&
         std::all_of(version.begin(), version.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

std::vector<uint8_t> ReleaseTrailerHead(const std::string& version) {
  std::vector<uint8_t> head(ReleaseSignatureMagic.begin(), ReleaseSignatureMagic.end());
  head.push_back(ReleaseSignatureFormat);
  head.insert(head.end(), version.begin(), version.end());
  head.resize(HeadSize, 0);
  return head;
}

}  // namespace tessel
