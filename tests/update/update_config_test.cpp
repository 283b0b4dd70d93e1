// The self-update's build configuration and what a test build lets the
// environment change.
#include <gtest/gtest.h>

#include <regex>

#include "foundation/temp_dir_fixture.h"
#include "update/build_constants.h"
#include "update/hex_text.h"
#include "update/update_config.h"

#if TESSEL_SELF_UPDATE
#include "update/release_signature.h"
#include "update/release_signer.h"
#endif

namespace tessel {
namespace {

using test::TEnvGuard;

TEST(UpdateConfig, ConstantsHaveTheirForms) {
  EXPECT_TRUE(std::regex_match(ProductGUIDText(), std::regex(R"(\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\})")))
      << ProductGUIDText();
  const TEnvGuard server("TESSEL_UPDATE_SERVER", std::nullopt);
  EXPECT_TRUE(UpdateServer().starts_with("https://")) << UpdateServer();
  EXPECT_TRUE(UpdateServer().ends_with("/")) << UpdateServer();
  EXPECT_FALSE(DeveloperFolder().empty());
  const size_t keySize = TrustedUpdateKey().size();
  EXPECT_TRUE(keySize == 0 || keySize == 32) << keySize;
}

// Only a build made for tests may be pointed at another server or CA; any
// other build reads neither variable.
TEST(UpdateConfig, EnvironmentMovesTheServerOnlyInATestBuild) {
  const TEnvGuard server("TESSEL_UPDATE_SERVER", "https://127.0.0.1:4443");
  const TEnvGuard caFile("TESSEL_UPDATE_CA_FILE", "/tmp/test-ca.pem");
  if (IsUpdateTestingBuild()) {
    EXPECT_EQ(UpdateServer(), "https://127.0.0.1:4443/");
    EXPECT_EQ(UpdateCAFile(), "/tmp/test-ca.pem");
  } else {
    EXPECT_EQ(UpdateServer(), std::string(build::UpdateServer));
    EXPECT_EQ(UpdateCAFile(), "");
  }
  const TEnvGuard emptyServer("TESSEL_UPDATE_SERVER", "");
  EXPECT_EQ(UpdateServer(), std::string(build::UpdateServer));
}

TEST(UpdateConfig, HexRoundTrips) {
  const std::vector<uint8_t> bytes = {0x00, 0x7f, 0x80, 0xab, 0xff};
  EXPECT_EQ(HexFromBytes(bytes), "007f80abff");
  EXPECT_EQ(BytesFromHex("007F80abFF"), bytes);
  EXPECT_EQ(BytesFromHex(""), std::vector<uint8_t>{});
  for (const char* bad : {"0", "0g", "12 3", "-1", "zz"}) EXPECT_FALSE(BytesFromHex(bad)) << bad;
}

#if TESSEL_SELF_UPDATE
// scripts/test.sh configures the tests' build with a throwaway key pair, so
// that a test can sign a release the program under test trusts.
TEST(UpdateConfig, TheTestKeyIsTheTrustedKey) {
  const std::string keyFile = TESSEL_UPDATE_TEST_KEY;
  if (keyFile.empty()) GTEST_SKIP() << "this build was configured without TESSEL_UPDATE_TEST_KEY";
  ASSERT_EQ(TrustedUpdateKey().size(), 32u);
  EXPECT_EQ(PublicKeyOf(keyFile), TrustedUpdateKey());
  const std::vector<uint8_t> content = {'P', 'K', 3, 4};
  std::vector<uint8_t> bytes = content;
  const std::vector<uint8_t> trailer = SignRelease(content, "1.05", keyFile);
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  EXPECT_TRUE(VerifyRelease(bytes, TrustedUpdateKey()));
}
#endif

}  // namespace
}  // namespace tessel
