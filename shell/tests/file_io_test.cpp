/*
 * Writes real files in a temporary folder to check that write_file_atomically either replaces a
 * target completely or leaves it as it was. The fixture gives each test a new folder with one
 * target path, put() sets the old content, and names() shows whether a temporary file stayed
 * behind. Failures arrive as exceptions, and their text is checked where the user needs the
 * reason.
 */
#include "fs/file_io.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace norvane::shell {
namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder.
    folder_ = fs::temp_directory_path() / ("norvane-file-io-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    target_ = (folder_ / "plan.pdf").string();
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The stream is a temporary, so it is flushed and closed at the end of the statement, before the
  // code under test opens the file.
  void put(const std::string& text) { std::ofstream(target_, std::ios::binary) << text; }
  // Directory order is unspecified, so comparing the result with a list works here because one
  // name is expected.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_))
      found.push_back(entry.path().filename());
    return found;
  }

  fs::path folder_;
  std::string target_;
};

// The disk "fills up" after the first 4 KiB: the write fails part way.
TEST_F(FileIoTest, AWriteThatFailsPartWayLeavesTheOldFileWhole) {
  const std::string original = "%PDF-1.7 the original drawing";
  put(original);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit limited = before;
  // Only the soft limit drops. The hard limit stays, so the process may raise the soft one again
  // afterwards.
  limited.rlim_cur = 4096;
  // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write fail with an error instead.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string error;
  try {
    write_file_atomically(target_, std::string(64 * 1024, 'x'), {});
  } catch (const std::exception& caught) {
    error = caught.what();
  }
  // Restored before the expectations, since the limit holds for the whole process and would hit
  // later writes as well.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);

  EXPECT_NE(error.find("cannot write " + target_), std::string::npos) << error;
  EXPECT_EQ(read_whole_file(target_), original);
  EXPECT_EQ(names(), std::vector<std::string>{"plan.pdf"});  // no temporary file left
}

TEST_F(FileIoTest, AReplacedFileKeepsItsPermissions) {
  put("old");
  chmod(target_.c_str(), 0640);
  write_file_atomically(target_, "new bytes", {});
  struct stat info {};
  ASSERT_EQ(stat(target_.c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permission, setuid, setgid and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(read_whole_file(target_), "new bytes");
  EXPECT_EQ(names(), std::vector<std::string>{"plan.pdf"});
}

TEST_F(FileIoTest, OptionsDecideBetweenAppendingCreatingAndRefusing) {
  put("log 1\n");
  write_file_atomically(target_, "log 2\n", {.append = true});
  EXPECT_EQ(read_whole_file(target_), "log 1\nlog 2\n");

  // create_new refuses a target that exists, while create = false refuses one that is missing;
  // neither may change the disk when it throws.
  EXPECT_THROW(write_file_atomically(target_, "x", {.create_new = true}), std::runtime_error);
  EXPECT_EQ(read_whole_file(target_), "log 1\nlog 2\n");

  const std::string missing = (folder_ / "missing.pdf").string();
  EXPECT_THROW(write_file_atomically(missing, "x", {.create = false}), std::runtime_error);
  EXPECT_FALSE(fs::exists(missing));
  write_file_atomically(missing, "fresh", {.create_new = true});
  EXPECT_EQ(read_whole_file(missing), "fresh");
}

TEST_F(FileIoTest, ASaveOntoALinkOrFolderSaysWhatItIsAndTouchesNothing) {
  put("the drawing");
  const std::string link = (folder_ / "link.pdf").string();
  const std::string sub = (folder_ / "sheets").string();
  fs::create_symlink(target_, link);
  fs::create_directory(sub);
  for (const auto& [path, reason] : {std::pair{link, "symbolic link"}, std::pair{sub, "folder"}}) {
    std::string error;
    try {
      write_file_atomically(path, "x", {});
    } catch (const std::exception& caught) {
      error = caught.what();
    }
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
  EXPECT_EQ(read_whole_file(target_), "the drawing");
  // A rename over the link would have put a regular file in its place, so the link itself is
  // checked as well as the file it points to.
  EXPECT_TRUE(fs::is_symlink(link));
}

}  // namespace
}  // namespace norvane::shell
