#include "update/release_signer.h"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>

#include <cerrno>
#include <cstring>

#include "foundation/file_errors.h"
#include "foundation/file_funcs.h"
#include "foundation/file_handle.h"
#include "update/openssl_handles.h"
#include "update/release_signature.h"

namespace tessel {

namespace {

std::string OpenSSLReason() {
  const unsigned long error = ERR_get_error();
  ERR_clear_error();
  if (error == 0) return "no reason given";
  char text[256];
  ERR_error_string_n(error, text, sizeof text);
  return text;
}

TPKey ReadPrivateKey(const std::string& keyFile) {
  const TBio bio(BIO_new_file(keyFile.c_str(), "r"));
  if (!bio) throw ESignError("Cannot open the key file \"" + keyFile + "\": " + OpenSSLReason());
  TPKey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  if (!key) throw ESignError("\"" + keyFile + "\" holds no private key: " + OpenSSLReason());
  if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) throw ESignError("\"" + keyFile + "\" holds no Ed25519 key");
  return key;
}

}  // namespace

std::vector<uint8_t> SignRelease(std::span<const uint8_t> content, const std::string& version,
                                 const std::string& keyFile) {
  if (!IsReleaseVersionText(version))
    throw ESignError("\"" + version + "\" is no release version (1 to 16 printable characters)");
  const TPKey key = ReadPrivateKey(keyFile);
  std::vector<uint8_t> trailer = ReleaseTrailerHead(version);
  // The signature covers the release and the head of its trailer in one piece.
  std::vector<uint8_t> message(content.begin(), content.end());
  message.insert(message.end(), trailer.begin(), trailer.end());
  const TMDContext context(EVP_MD_CTX_new());
  std::vector<uint8_t> signature(Ed25519SignatureSize);
  size_t length = signature.size();
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), signature.data(), &length, message.data(), message.size()) != 1 ||
      length != Ed25519SignatureSize)
    throw ESignError("Cannot sign: " + OpenSSLReason());
  trailer.insert(trailer.end(), signature.begin(), signature.end());
  return trailer;
}

void SignReleaseFile(const std::string& in, const std::string& out, const std::string& version,
                     const std::string& keyFile) {
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadAllBytes(in);
  } catch (const EFileError& e) {
    throw ESignError("Cannot read \"" + in + "\": " + e.what());
  }
  const std::vector<uint8_t> trailer = SignRelease(bytes, version, keyFile);
  TFileHandle file(::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!file) throw ESignError("Cannot create \"" + out + "\": " + std::strerror(errno));
  if (!WriteAll(file.Fd(), bytes) || !WriteAll(file.Fd(), trailer) || fsync(file.Fd()) != 0) {
    const int error = errno;
    file.Close();
    ::unlink(out.c_str());
    throw ESignError("Cannot write \"" + out + "\": " + std::strerror(error));
  }
}

std::vector<uint8_t> PublicKeyOf(const std::string& keyFile) {
  const TPKey key = ReadPrivateKey(keyFile);
  std::vector<uint8_t> publicKey(Ed25519KeySize);
  size_t length = publicKey.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), publicKey.data(), &length) != 1 || length != Ed25519KeySize)
    throw ESignError("Cannot read the public key of \"" + keyFile + "\": " + OpenSSLReason());
  return publicKey;
}

}  // namespace tessel
