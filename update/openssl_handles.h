#pragma once
// OpenSSL objects owned by unique_ptr.

#include <openssl/bio.h>
#include <openssl/evp.h>

#include <memory>

namespace tessel {

struct TPKeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using TPKey = std::unique_ptr<EVP_PKEY, TPKeyDeleter>;

struct TMDContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using TMDContext = std::unique_ptr<EVP_MD_CTX, TMDContextDeleter>;

struct TBioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using TBio = std::unique_ptr<BIO, TBioDeleter>;

}  // namespace tessel
