/*
 * Tests the atomic writer on real folders: commit, abandonment, a missing folder and the sweep of
 * leftovers. The inner blocks matter, since leaving one runs the writer's destructor before the
 * folder is checked.
 */
#include "storage/atomic_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace norvane::server::storage {
namespace {

namespace fs = std::filesystem;

struct TempFolder {
  fs::path path =
      fs::temp_directory_path() / ("atomic-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  TempFolder() { fs::create_directories(path); }
  ~TempFolder() { fs::remove_all(path); }
  // Counts hidden files too, so a temporary left behind would show.
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(path), {}));
  }
};

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(AtomicFile, CommitReplacesTheTargetWhole) {
  TempFolder folder;
  const fs::path target = folder.path / "object";
  std::ofstream(target) << "old";
  {
    AtomicFileWriter writer(target);
    writer.write("new ");
    writer.write("content");
    EXPECT_EQ(read(target), "old");  // readers see the old file until commit
    writer.commit();
    // 4 bytes from "new " and 7 from "content"; the size can still be read after commit.
    EXPECT_EQ(writer.size(), 11u);
  }
  EXPECT_EQ(read(target), "new content");
  EXPECT_EQ(folder.entries(), 1u);
  // The mode is the 0600 of the temporary file, which the rename carries over; that of the old
  // file is lost.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(AtomicFile, AbandonedWriteLeavesNothingBehind) {
  TempFolder folder;
  const fs::path target = folder.path / "object";
  {
    AtomicFileWriter writer(target);
    writer.write("partial");
  }
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(folder.entries(), 0u);
}

TEST(AtomicFile, MissingFolderFailsAtOnce) {
  TempFolder folder;
  // The open fails for a reason other than a taken name, so there is no retry.
  EXPECT_THROW(AtomicFileWriter(folder.path / "absent" / "object"), std::system_error);
}

TEST(AtomicFile, AbandonedTemporariesAreSweptAndFinishedFilesKept) {
  TempFolder folder;
  fs::create_directories(folder.path / "bucket");
  {
    AtomicFileWriter done(folder.path / "bucket" / "kept");
    done.write("whole");
    done.commit();
  }
  // A writer whose process died: its temporary file outlives it.
  const fs::path abandoned = folder.path / "bucket" / ".lost.tmp-abc123";
  // Has both marks the sweep looks for: the leading dot and ".tmp-".
  std::ofstream(abandoned) << "half";
  // Hidden, but without the marker, so the sweep must leave it.
  std::ofstream(folder.path / ".settings") << "not ours";
  EXPECT_EQ(remove_abandoned_temporaries(folder.path), 1u);
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_EQ(read(folder.path / "bucket" / "kept"), "whole");
  EXPECT_TRUE(fs::exists(folder.path / ".settings"));
  EXPECT_EQ(remove_abandoned_temporaries(folder.path / "missing"), 0u);
}

}  // namespace
}  // namespace norvane::server::storage
