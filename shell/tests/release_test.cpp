/*
 * Checks the steps of an update from the manifest to the program on disk. compare_versions decides
 * what is newer, newer_release picks the entry for the platform, https_get limits what may be
 * fetched, and replace_executable and why_not_startable deal with the program file. Having no
 * newer version is a normal empty result, while a malformed manifest or a missing platform throws.
 * The file tests work in folders of their own.
 */
#include "updater/release.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace norvane::shell {
namespace {

TEST(ReleaseVersions, OrderTable) {
  // Number parts compare as numbers, so 0.0.10 comes after 0.0.9. A pre-release sorts before its
  // release, a longer pre-release after its own prefix, and build data does not count. A leading
  // "v" is accepted here, though parse_config_record refuses it.
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"0.0.15", "0.0.15", 0},
      {"0.0.16", "0.0.15", 1},
      {"0.1.0", "0.0.99", 1},
      {"0.0.10", "0.0.9", 1},
      {"v1.0.0", "1.0.0", 0},
      {"1.0.0-beta.2", "1.0.0", -1},
      {"1.0.0-beta.11", "1.0.0-beta.2", 1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0+build.5", "1.0.0", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // The swapped call must give the opposite sign; for equal versions both calls give 0.
    EXPECT_EQ(compare_versions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
  EXPECT_THROW(compare_versions("1.0", "1.0.0"), std::runtime_error);
  EXPECT_THROW(compare_versions("1.x.0", "1.0.0"), std::runtime_error);
}

TEST(ReleaseManifest, NewerReleaseForThePlatform) {
  const auto manifest = nlohmann::json::parse(R"({
    "version": "0.0.16", "notes": "Faster sheets", "pub_date": "2026-12-01T00:00:00Z",
    "platforms": {"linux-x86_64": {"url": "https://example.test/norvane", "signature": "c2ln"}}})");
  const auto release = newer_release(manifest, "0.0.15", "linux-x86_64");
  // Must be an ASSERT, because the lines below read through the optional.
  ASSERT_TRUE(release);
  EXPECT_EQ(release->version, "0.0.16");
  EXPECT_EQ(release->notes, "Faster sheets");
  EXPECT_EQ(release->url, "https://example.test/norvane");
  EXPECT_EQ(release->signature, "c2ln");

  // The same version is no error, just no release. The next line does have a newer version but no
  // entry for that platform, and that throws.
  EXPECT_FALSE(newer_release(manifest, "0.0.16", "linux-x86_64"));
  EXPECT_THROW(newer_release(manifest, "0.0.15", "linux-aarch64"), std::runtime_error);
  EXPECT_THROW(
      newer_release(nlohmann::json::parse(R"({"version": "0.0.16"})"), "0.0.15", "linux-x86_64"),
      std::runtime_error);
  EXPECT_THROW(newer_release(nlohmann::json::array(), "0.0.15", "linux-x86_64"),
               std::runtime_error);
  // A manifest may also carry url and signature at the top level, without a platforms table.
  const auto flat =
      nlohmann::json::parse(R"({"version": "1.0.0", "url": "https://e.test/n", "signature": "s"})");
  EXPECT_EQ(newer_release(flat, "0.0.15", "linux-x86_64")->url, "https://e.test/n");
}

// A restart asks first, so a program the update left unusable never costs the running one.
TEST(ReleaseInstall, TellsWhyAProgramCannotBeStarted) {
  namespace fs = std::filesystem;
  const auto dir = fs::temp_directory_path() / ("norvane-startable-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // exe gets its execute bits below; plain stays without them, so it stands for a file that exists
  // but cannot be run.
  const auto exe = (dir / "norvane").string(), plain = (dir / "notes").string();
  std::ofstream(exe) << "#!/bin/sh\n";
  std::ofstream(plain) << "text";
  chmod(exe.c_str(), 0755);
  chmod(plain.c_str(), 0644);
  EXPECT_EQ(why_not_startable(exe), std::nullopt);
  // Three different causes: no execute bit, a folder, and a path that does not exist. Each message
  // must name the path.
  for (const auto& path : {plain, dir.string(), (dir / "gone").string()}) {
    const auto reason = why_not_startable(path);
    ASSERT_TRUE(reason) << path;
    EXPECT_NE(reason->find(path), std::string::npos) << *reason;
  }
  fs::remove_all(dir);
}

TEST(ReleaseInstall, ReplacesTheExecutableWholeOrNotAtAll) {
  namespace fs = std::filesystem;
  const auto dir = fs::temp_directory_path() / ("norvane-install-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const auto exe = (dir / "norvane").string();
  std::ofstream(exe) << "old";

  // A web page in place of the program does not begin with the ELF mark and must be refused before
  // the old file is touched.
  EXPECT_THROW(replace_executable(exe, "<html>not a program</html>"), std::runtime_error);
  std::ifstream unchanged(exe);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(unchanged), {}), "old");

  // The length of 8 is the \x7f byte and the 7 characters of "ELF-new". The literal is split so
  // that the E is not read as part of the hex escape.
  replace_executable(exe, std::string("\x7f"
                                      "ELF-new",
                                      8));
  std::ifstream replaced(exe, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(replaced), {}), std::string("\x7f"
                                                                                   "ELF-new",
                                                                                   8));
  struct stat info {};
  ASSERT_EQ(stat(exe.c_str(), &info), 0);
  // The old file was written without execute bits, so 0755 must come from replace_executable;
  // without it the new program could not be started.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  // One entry in the folder means that no temporary file was left beside the program.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

TEST(ReleaseDownload, OnlyHttpsIsFetched) {
  // Plain http and file URLs are both refused with an exception, even when they point at this
  // machine.
  EXPECT_THROW(https_get("http://127.0.0.1:1/latest.json", 1024), std::runtime_error);
  EXPECT_THROW(https_get("file:///etc/passwd", 1024), std::runtime_error);
}

}  // namespace
}  // namespace norvane::shell
