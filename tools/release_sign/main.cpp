// tessel-release-sign: signs a release for the update server and checks one,
// for scripts/make-release.sh.
//   tessel-release-sign sign KEY.pem VERSION IN OUT  OUT := IN + its trailer, signing VERSION too
//   tessel-release-sign public-key KEY.pem           the raw public key as 64 hex digits
//   tessel-release-sign verify HEXKEY FILE           exit 0 when FILE's signature holds;
//                                                    prints the signed version
#include <cstdio>
#include <exception>
#include <string>

#include "update/hex_text.h"
#include "update/release_signature_file.h"
#include "update/release_signer.h"

namespace {

int Usage() {
  std::fputs(
      "usage: tessel-release-sign sign KEY.pem VERSION IN OUT\n"
      "       tessel-release-sign public-key KEY.pem\n"
      "       tessel-release-sign verify HEXKEY FILE\n",
      stderr);
  return 2;
}

int Verify(const std::string& hexKey, const std::string& file) {
  const auto key = tessel::BytesFromHex(hexKey);
  if (!key || key->size() != tessel::Ed25519KeySize) {
    std::fputs("tessel-release-sign: the key must be 64 hex digits\n", stderr);
    return 2;
  }
  const tessel::TSignatureCheck check = tessel::VerifyReleaseFile(file, *key);
  if (check) {
    std::printf("%s\n", check.Version.c_str());
    return 0;
  }
  std::fprintf(stderr, "tessel-release-sign: \"%s\" fails: %s\n", file.c_str(), check.Reason.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "sign" && argc == 6) {
      tessel::SignReleaseFile(argv[4], argv[5], argv[3], argv[2]);
      return 0;
    }
    if (command == "public-key" && argc == 3) {
      std::printf("%s\n", tessel::HexFromBytes(tessel::PublicKeyOf(argv[2])).c_str());
      return 0;
    }
    if (command == "verify" && argc == 4) return Verify(argv[2], argv[3]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tessel-release-sign: %s\n", e.what());
    return 1;
  }
  return Usage();
}
