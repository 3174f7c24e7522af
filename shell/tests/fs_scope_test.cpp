/*
 * Builds a small tree with an allowed app data folder and a home folder outside it, then asks
 * FsScope which paths may be opened. permit() answers with the resolved path or with nothing, so
 * the tests compare the path that would really be opened, not the one asked for. allow_picked()
 * adds single files to a scope at run time.
 */
#include "fs/fs_scope.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace norvane::shell {
namespace {

namespace fs = std::filesystem;

class FileScope : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::canonical(fs::temp_directory_path()) / ("norvane-scope-" + std::to_string(getpid()));
    fs::create_directories(root_ / "appdata" / "sub");
    fs::create_directories(root_ / "home" / ".ssh");
    std::ofstream(root_ / "appdata" / "sub" / "a.json") << "{}";
    std::ofstream(root_ / "home" / ".ssh" / "id_ed25519") << "secret";
    std::ofstream(root_ / "home" / "plan.pdf") << "%PDF";
    // Both links sit inside the allowed folder but lead out of it, so a check on the spelling of
    // the path alone would let them through.
    fs::create_symlink(root_ / "home" / ".ssh" / "id_ed25519", root_ / "appdata" / "key-link");
    fs::create_directory_symlink(root_ / "home", root_ / "appdata" / "home-link");
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string path(const std::string& relative) const { return (root_ / relative).string(); }

  // $APPDATA is replaced from the map in the last argument. report.json is granted by its exact
  // path, without a wildcard, and is not created by SetUp.
  FsScope scope() const {
    return FsScope({"$APPDATA/**", path("report.json")}, {}, {{"$APPDATA", path("appdata")}});
  }

  fs::path root_;
};

TEST_F(FileScope, MatchesCanonicalPathsOnly) {
  const auto s = scope();
  // An empty opened means refusal. A new file is fine if its folder exists, as with new.json, but
  // not below a missing folder. Relative and empty paths are refused.
  struct Case {
    std::string requested;
    std::optional<std::string> opened;
  } cases[] = {
      {path("appdata/sub/a.json"), path("appdata/sub/a.json")},
      {path("appdata/sub/new.json"), path("appdata/sub/new.json")},
      {path("appdata/sub/../sub/a.json"), path("appdata/sub/a.json")},
      {path("report.json"), path("report.json")},
      {path("appdata/../home/plan.pdf"), std::nullopt},
      {path("appdata/key-link"), std::nullopt},
      {path("appdata/home-link/plan.pdf"), std::nullopt},
      {path("home/.ssh/id_ed25519"), std::nullopt},
      {path("appdata/missing-folder/x.json"), std::nullopt},
      {path("appdata/sub/.."), std::nullopt},  // the folder itself is not below itself
      {"appdata/sub/a.json", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(s.permit(c.requested), c.opened) << c.requested;
}

TEST_F(FileScope, PickedFilesAreAllowedExactly) {
  auto s = scope();
  EXPECT_FALSE(s.permit(path("home/plan.pdf")));
  s.allow_picked(path("home/./plan.pdf"));
  EXPECT_EQ(s.permit(path("home/plan.pdf")), path("home/plan.pdf"));
  // The link path was refused in the table above; it now resolves to the picked file and is
  // allowed under that file's real path.
  EXPECT_EQ(s.permit(path("appdata/home-link/plan.pdf")), path("home/plan.pdf"));
  EXPECT_FALSE(s.permit(path("home/.ssh/id_ed25519")));
  s.allow_picked(path("home/saved-later.pdf"));  // a save target that does not exist yet
  EXPECT_EQ(s.permit(path("home/saved-later.pdf")), path("home/saved-later.pdf"));
}

TEST(FileScopeVariables, UnknownVariablesGrantNothing) {
  // The variable map is empty, so $NOWHERE has no value and the pattern must not widen to the
  // whole disk.
  const FsScope s({"$NOWHERE/**"}, {}, {});
  EXPECT_FALSE(s.permit("/etc/hostname"));
}

}  // namespace
}  // namespace norvane::shell
