#include "instance/single_instance.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <future>

namespace norvane::shell {
namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ =
        std::filesystem::temp_directory_path() / ("norvane-runtime-" + std::to_string(getpid()));
    std::filesystem::create_directories(runtime_);
    chmod(runtime_.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(runtime_);
  }
  std::filesystem::path runtime_;
};

TEST_F(SingleInstanceTest, SecondLaunchHandsOverAndTheFirstKeepsRunning) {
  auto first = SingleInstance::acquire("com.norvane.test", {});
  ASSERT_EQ(first.role(), SingleInstance::Role::primary);

  auto second = std::async(std::launch::async, [] {
    return SingleInstance::acquire("com.norvane.test", {{"--open", "/tmp/plan.pdf"}, "/home/site"})
        .role();
  });
  std::optional<HandOver> received;
  for (int i = 0; i < 100 && !received; ++i) {
    received = first.accept_hand_over();
    if (!received) usleep(20000);
  }
  EXPECT_EQ(second.get(), SingleInstance::Role::handed_over);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->arguments, (std::vector<std::string>{"--open", "/tmp/plan.pdf"}));
  EXPECT_EQ(received->working_directory, "/home/site");

  // Another identifier is another application.
  EXPECT_EQ(SingleInstance::acquire("com.norvane.other", {}).role(), SingleInstance::Role::primary);

  first.release();
  EXPECT_EQ(SingleInstance::acquire("com.norvane.test", {}).role(), SingleInstance::Role::primary);
}

TEST_F(SingleInstanceTest, AnOpenRuntimeFolderIsNotTrusted) {
  chmod(runtime_.c_str(), 0777);
  // Falls back to a private folder of its own rather than the shared one.
  EXPECT_NE(instance_folder("com.norvane.test"), runtime_.string());
}

}  // namespace
}  // namespace norvane::shell
