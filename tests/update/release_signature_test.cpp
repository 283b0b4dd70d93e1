// The Ed25519 trailer of a release: good, unsigned, damaged and foreign
// releases, in memory and on disk, and the signer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "foundation/temp_dir_fixture.h"
#include "update/release_keys_fixture.h"
#include "update/release_signature.h"
#include "update/release_signature_file.h"
#include "update/release_signer.h"

namespace tessel {
namespace {

using test::Bytes;
using test::MakeTestKey;
using test::ReadFile;
using test::Signed;
using test::TTempDir;
using test::TTestKey;

struct TKeys {
  TTempDir Dir;
  TTestKey Trusted = MakeTestKey(Dir.Path(), "trusted");
  TTestKey Foreign = MakeTestKey(Dir.Path(), "foreign");
};

// A ZIP's magic, then text; the length comes from the literal itself.
const char ContentText[] = "PK\x03\x04 a release of Tessel";
const std::vector<uint8_t> Content = Bytes(std::string(ContentText, sizeof ContentText - 1));

TEST(ReleaseSignature, AcceptsAReleaseOfTheTrustedSigner) {
  const TKeys keys;
  for (const std::vector<uint8_t>& content : {Content, std::vector<uint8_t>{}}) {
    const std::vector<uint8_t> bytes = Signed(content, keys.Trusted, "12.34");
    ASSERT_EQ(bytes.size(), content.size() + 89);
    EXPECT_TRUE(std::equal(content.begin(), content.end(), bytes.begin()));
    EXPECT_EQ(std::string(bytes.end() - 89, bytes.end() - 81), "TESSIG\r\n");
    EXPECT_EQ(bytes[content.size() + 8], 2);
    EXPECT_EQ(std::string(bytes.end() - 80, bytes.end() - 64), std::string("12.34") + std::string(11, '\0'));

    const TSignatureCheck check = VerifyRelease(bytes, keys.Trusted.PublicKey);
    EXPECT_TRUE(check) << check.Reason;
    EXPECT_EQ(check.Status, TSignatureStatus::Valid);
    EXPECT_EQ(check.ContentSize, content.size());
    EXPECT_EQ(check.Version, "12.34");
    EXPECT_EQ(check.Reason, "");
  }
}

TEST(ReleaseSignature, RefusesUnsignedDamagedAndForeignReleases) {
  const TKeys keys;
  const std::vector<uint8_t> good = Signed(Content, keys.Trusted);
  auto changed = [&](size_t at) {
    std::vector<uint8_t> bytes = good;
    bytes[at] ^= 0x01;
    return bytes;
  };
  const std::vector<uint8_t> foreign = Signed(Content, keys.Foreign);
  std::vector<uint8_t> otherContent = Signed(Bytes("another release"), keys.Trusted);
  std::vector<uint8_t> swapped(Content);
  swapped.insert(swapped.end(), otherContent.end() - 89, otherContent.end());
  // The trailer of the version before: magic, format 1, a signature of the bytes alone.
  std::vector<uint8_t> oldFormat(Content);
  oldFormat.insert(oldFormat.end(), ReleaseSignatureMagic.begin(), ReleaseSignatureMagic.end());
  oldFormat.push_back(1);
  oldFormat.insert(oldFormat.end(), good.end() - 64, good.end());
  // A newer version written over the signed one: a rollback dressed up.
  std::vector<uint8_t> otherVersion = good;
  otherVersion[Content.size() + 9] = '9';
  auto withVersionField = [&](const std::string& field) {
    std::vector<uint8_t> bytes = good;
    std::copy(field.begin(), field.end(), bytes.begin() + long(Content.size()) + 9);
    return bytes;
  };

  struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    TSignatureStatus Status;
  };
  const TCase cases[] = {
      {"unsigned", Content, TSignatureStatus::Missing},
      {"empty file", {}, TSignatureStatus::Missing},
      {"first byte flipped", changed(0), TSignatureStatus::Mismatch},
      {"last content byte flipped", changed(Content.size() - 1), TSignatureStatus::Mismatch},
      {"signature byte flipped", changed(good.size() - 1), TSignatureStatus::Mismatch},
      {"trailer of another key", foreign, TSignatureStatus::Mismatch},
      {"trailer of other content", swapped, TSignatureStatus::Mismatch},
      {"trailer cut short", std::vector<uint8_t>(good.begin(), good.end() - 10), TSignatureStatus::Malformed},
      {"unknown format", changed(Content.size() + 8), TSignatureStatus::Malformed},
      {"old format without a version", oldFormat, TSignatureStatus::Malformed},
      {"version changed", otherVersion, TSignatureStatus::Mismatch},
      {"no version", withVersionField(std::string(16, '\0')), TSignatureStatus::Malformed},
      {"version with a blank", withVersionField(std::string("1 05") + std::string(12, '\0')),
       TSignatureStatus::Malformed},
      {"text after the padding", withVersionField(std::string("1.05\0\0x", 7)), TSignatureStatus::Malformed},
      {"bytes after the trailer",
       [&] {
         auto b = good;
         b.push_back(0);
         return b;
       }(),
       TSignatureStatus::Missing},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TSignatureCheck check = VerifyRelease(c.Bytes, keys.Trusted.PublicKey);
    EXPECT_FALSE(check);
    EXPECT_EQ(check.Status, c.Status) << check.Reason;
    EXPECT_NE(check.Reason, "");
  }
  // A build that names no signer accepts nothing, not even a good release.
  for (const std::vector<uint8_t>& key : {std::vector<uint8_t>{}, std::vector<uint8_t>(31, 1)})
    EXPECT_EQ(VerifyRelease(good, key).Status, TSignatureStatus::NoTrustedKey);
}

TEST(ReleaseSignatureFile, VerifiesAndCutsOffTheTrailerOnDisk) {
  const TKeys keys;
  const std::string file = keys.Dir / "tessel";
  test::WriteFile(file, Signed(Content, keys.Trusted));
  EXPECT_TRUE(VerifyReleaseFile(file, keys.Trusted.PublicKey));

  const std::string copy = keys.Dir / "copy";
  const TSignatureCheck copied = CopyReleaseContent(file, copy, keys.Trusted.PublicKey);
  EXPECT_TRUE(copied) << copied.Reason;
  EXPECT_EQ(Bytes(ReadFile(copy)), Content);
  struct stat info {};
  ASSERT_EQ(stat(copy.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u);

  const TSignatureCheck stripped = StripReleaseFile(file, keys.Trusted.PublicKey);
  EXPECT_TRUE(stripped) << stripped.Reason;
  EXPECT_EQ(stripped.ContentSize, Content.size());
  EXPECT_EQ(Bytes(ReadFile(file)), Content);
  EXPECT_EQ(VerifyReleaseFile(file, keys.Trusted.PublicKey).Status, TSignatureStatus::Missing);
}

TEST(ReleaseSignatureFile, LeavesAFailingReleaseAsItWas) {
  const TKeys keys;
  const std::string file = keys.Dir / "tessel";
  const std::vector<uint8_t> foreign = Signed(Content, keys.Foreign);
  test::WriteFile(file, foreign);
  EXPECT_EQ(StripReleaseFile(file, keys.Trusted.PublicKey).Status, TSignatureStatus::Mismatch);
  EXPECT_EQ(Bytes(ReadFile(file)), foreign);
  EXPECT_EQ(CopyReleaseContent(file, keys.Dir / "copy", keys.Trusted.PublicKey).Status, TSignatureStatus::Mismatch);
  EXPECT_FALSE(std::filesystem::exists(keys.Dir / "copy"));

  // A good release is never copied over a file that is there already.
  test::WriteFile(file, Signed(Content, keys.Trusted));
  test::WriteFile(keys.Dir / "copy", std::string("earlier"));
  EXPECT_EQ(CopyReleaseContent(file, keys.Dir / "copy", keys.Trusted.PublicKey).Status, TSignatureStatus::FileError);
  EXPECT_EQ(ReadFile(keys.Dir / "copy"), "earlier");
}

TEST(ReleaseSignatureFile, RefusesWhatIsNoRegularFile) {
  const TKeys keys;
  const std::string good = keys.Dir / "good";
  test::WriteFile(good, Signed(Content, keys.Trusted));
  std::filesystem::create_symlink(good, keys.Dir / "link");
  ASSERT_EQ(mkfifo((keys.Dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(keys.Dir / "folder");
  for (const char* name : {"link", "fifo", "folder", "missing"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(VerifyReleaseFile(keys.Dir / name, keys.Trusted.PublicKey).Status, TSignatureStatus::FileError);
    EXPECT_EQ(StripReleaseFile(keys.Dir / name, keys.Trusted.PublicKey).Status, TSignatureStatus::FileError);
  }
  EXPECT_EQ(Bytes(ReadFile(good)), Signed(Content, keys.Trusted));
}

TEST(ReleaseSigner, SignsFilesAndNamesItsPublicKey) {
  const TKeys keys;
  EXPECT_EQ(PublicKeyOf(keys.Trusted.PemFile), keys.Trusted.PublicKey);
  const std::string in = keys.Dir / "release.zip";
  const std::string out = keys.Dir / "Download.asp";
  test::WriteFile(in, Content);
  SignReleaseFile(in, out, "2.00", keys.Trusted.PemFile);
  EXPECT_EQ(Bytes(ReadFile(out)), Signed(Content, keys.Trusted, "2.00"));  // Ed25519 signs deterministically
  EXPECT_EQ(VerifyReleaseFile(out, keys.Trusted.PublicKey).Version, "2.00");

  test::WriteFile(out, std::string("earlier"));
  EXPECT_THROW(SignReleaseFile(in, out, "2.00", keys.Trusted.PemFile), ESignError);
  EXPECT_EQ(ReadFile(out), "earlier");
  EXPECT_THROW(SignReleaseFile(keys.Dir / "missing", keys.Dir / "new", "2.00", keys.Trusted.PemFile), ESignError);
  EXPECT_FALSE(std::filesystem::exists(keys.Dir / "new"));
  // A version the trailer cannot carry is never signed.
  for (const std::string version : {"", "1 05", "12345678901234567", "1.0\n"})
    EXPECT_THROW(SignRelease(Content, version, keys.Trusted.PemFile), ESignError) << version;
}

TEST(ReleaseSigner, RefusesKeysThatAreNoEd25519PrivateKeys) {
  const TKeys keys;
  const TTestKey ec = MakeTestKey(keys.Dir.Path(), "ec", "EC");
  test::WriteFile(keys.Dir / "garbage.pem", std::string("-----BEGIN PRIVATE KEY-----\nnope\n"));
  for (const std::string& keyFile : {ec.PemFile, keys.Dir / "garbage.pem", keys.Dir / "missing.pem"}) {
    SCOPED_TRACE(keyFile);
    EXPECT_THROW(SignRelease(Content, "1.05", keyFile), ESignError);
    EXPECT_THROW(PublicKeyOf(keyFile), ESignError);
  }
}

}  // namespace
}  // namespace tessel
