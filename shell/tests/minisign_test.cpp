/*
 * Signs a small fake program with the real minisign tool and checks that our verifier accepts
 * those signatures and refuses altered ones. Two key pairs are made once for the suite and shared
 * through the static folder, so the tests read those files but do not change them. The last test
 * carries the same material through install_update, where a refusal must leave the program on disk
 * untouched.
 */
#include "updater/minisign.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "updater/release.hpp"

namespace norvane::shell {
namespace {

namespace fs = std::filesystem;

std::string base64(const std::string& bytes) {
  // ENCODED_LEN counts the closing NUL, so 3 bytes ask for a buffer of 5 and the string ends up
  // with 4 characters once the NUL is removed.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

// A file that cannot be opened yields an empty string, not an error.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Keys and signatures made by Debian's minisign, fresh for every run.
class Minisign : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("norvane-minisign-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    const std::string d = dir_.string();
    // The literal is split after \x7f because a hex escape takes in all hex digits that follow,
    // and the E of ELF is one.
    std::ofstream(dir_ / "update.bin", std::ios::binary) << std::string(
        "\x7f"
        "ELF new build",
        13);
    // -W makes keys without a password, so nothing prompts, and -l makes the legacy signature
    // form. The commands are joined with &&, so one failing step gives a non-zero status and the
    // assertion below reports it.
    const std::string commands =
        "cd '" + d +
        "' && minisign -G -W -f -p a.pub -s a.key >/dev/null && minisign -G -W -f -p b.pub -s "
        "b.key >/dev/null"
        " && minisign -S -s a.key -m update.bin -x update.bin.minisig -t 'norvane 0.0.16' "
        ">/dev/null"
        " && minisign -S -l -s a.key -m update.bin -x update.bin.legacy.minisig >/dev/null"
        " && minisign -S -s b.key -m update.bin -x update.bin.b.minisig >/dev/null";
    ASSERT_EQ(std::system(commands.c_str()), 0);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static std::string file(const char* name) { return slurp(dir_ / name); }
  // Parses the key file again on each call; a malformed one would throw here.
  static MinisignPublicKey key(const char* name) { return parse_minisign_public_key(file(name)); }

  static fs::path dir_;
};
fs::path Minisign::dir_;

TEST_F(Minisign, GoodSignaturesVerifyInEveryAcceptedForm) {
  const auto message = file("update.bin");
  const auto verdict = verify_minisign(message, file("update.bin.minisig"), key("a.pub"));
  EXPECT_TRUE(verdict.valid) << verdict.reason;
  EXPECT_EQ(verdict.trusted_comment, "norvane 0.0.16");
  // The legacy form covers the same file and key, so only the signature format differs from the
  // check above.
  EXPECT_TRUE(verify_minisign(message, file("update.bin.legacy.minisig"), key("a.pub")).valid);

  // The settings carry the key file as Base64, the manifest carries the signature so.
  EXPECT_TRUE(verify_minisign(message, base64(file("update.bin.minisig")),
                              parse_minisign_public_key(base64(file("a.pub"))))
                  .valid);
}

TEST_F(Minisign, TamperingIsRefusedWithItsReason) {
  auto flipped = file("update.bin");
  // Flips the lowest bit of one byte and keeps the length, so only the content differs.
  flipped[5] = static_cast<char>(flipped[5] ^ 1);
  auto edited = file("update.bin.minisig");
  // The new text is also 14 characters long. The signature over the file itself still holds, so it
  // is the separate check of the trusted comment that must refuse this one.
  edited.replace(edited.find("norvane 0.0.16"), 14, "norvane 9.9.99");

  // Each row breaks one thing and names the exact reason. The second row's signature is valid for
  // the file but made with key b, so the reason must point to the key and not to the file.
  struct Case {
    const char* what;
    std::string message;
    std::string signature;
    const char* key_file;
    const char* reason;
  } cases[] = {
      {"flipped byte", flipped, file("update.bin.minisig"), "a.pub",
       "the signature does not match the file"},
      {"other key id", file("update.bin"), file("update.bin.b.minisig"), "a.pub",
       "the signature was made with another key"},
      {"edited trusted comment", file("update.bin"), edited, "a.pub",
       "the trusted comment was altered"},
      {"garbage", file("update.bin"), "not a signature", "a.pub", "malformed signature file"},
  };
  for (const auto& c : cases) {
    // A malformed signature comes back as an invalid verdict with a reason, whereas a malformed
    // public key throws, as the lines after the loop show.
    const auto verdict = verify_minisign(c.message, c.signature, key(c.key_file));
    EXPECT_FALSE(verdict.valid) << c.what;
    EXPECT_EQ(verdict.reason, c.reason) << c.what;
  }
  EXPECT_THROW(parse_minisign_public_key("untrusted comment: x\nAAAA\n"), std::runtime_error);
  EXPECT_THROW(parse_minisign_public_key(""), std::runtime_error);
}

TEST_F(Minisign, AnUpdateReplacesTheProgramOnlyWhenItsSignatureHolds) {
  const auto exe = (dir_ / "norvane").string();
  const auto update = file("update.bin");
  Release release;
  release.signature = base64(file("update.bin.minisig"));
  // install_update takes the key as Base64 text, so this string hides the fixture's key() function
  // inside the test.
  const auto key = base64(file("a.pub"));

  auto tampered = update;
  tampered.back() = static_cast<char>(tampered.back() ^ 1);
  struct Case {
    const char* what;
    std::string bytes;
    std::string key;
  } refused[] = {
      {"tampered download", tampered, key},
      {"other signing key", update, base64(file("b.pub"))},
      {"no key configured", update, ""},
  };
  for (const auto& c : refused) {
    // The old program is written again for each row, so a wrong install in one row cannot affect
    // the next.
    std::ofstream(exe) << "old program";
    EXPECT_THROW(install_update(release, c.bytes, c.key, exe), std::runtime_error) << c.what;
    EXPECT_EQ(slurp(exe), "old program") << c.what;
  }
  // Same release, bytes and key as the refused rows started from, which shows that the changed
  // part was what stopped them.
  install_update(release, update, key, exe);
  EXPECT_EQ(slurp(exe), update);
}

}  // namespace
}  // namespace norvane::shell
