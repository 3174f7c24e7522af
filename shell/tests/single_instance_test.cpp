#include "instance/single_instance.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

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
  int connection = -1;
  for (int i = 0; i < 100 && connection < 0; ++i) {
    connection = first.accept_connection();
    if (connection < 0) usleep(20000);
  }
  ASSERT_GE(connection, 0);
  const auto received = SingleInstance::read_hand_over(connection);
  EXPECT_EQ(second.get(), SingleInstance::Role::handed_over);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->arguments, (std::vector<std::string>{"--open", "/tmp/plan.pdf"}));
  EXPECT_EQ(received->working_directory, "/home/site");

  // Another identifier is another application.
  EXPECT_EQ(SingleInstance::acquire("com.norvane.other", {}).role(), SingleInstance::Role::primary);

  first.release();
  EXPECT_EQ(SingleInstance::acquire("com.norvane.test", {}).role(), SingleInstance::Role::primary);
}

// A restart that did not happen: the running program takes the identifier back and answers
// the next launch again, unless another launch took it in between.
TEST_F(SingleInstanceTest, AFailedRestartTakesTheIdentifierBack) {
  auto first = SingleInstance::acquire("com.norvane.test", {});
  first.release();
  ASSERT_TRUE(first.reacquire());
  EXPECT_EQ(first.role(), SingleInstance::Role::primary);
  auto later = std::async(std::launch::async,
                          [] { return SingleInstance::acquire("com.norvane.test", {}).role(); });
  int connection = -1;
  for (int i = 0; i < 100 && connection < 0; ++i) {
    connection = first.accept_connection();
    if (connection < 0) usleep(20000);
  }
  ASSERT_GE(connection, 0);
  SingleInstance::read_hand_over(connection);
  EXPECT_EQ(later.get(), SingleInstance::Role::handed_over);

  first.release();
  auto taker = SingleInstance::acquire("com.norvane.test", {});
  ASSERT_EQ(taker.role(), SingleInstance::Role::primary);
  EXPECT_FALSE(first.reacquire());
  // The loser leaves the taker's socket in place.
  EXPECT_TRUE(std::filesystem::exists(runtime_ / "com.norvane.test.sock"));
}

// A live lock holder that never listens (hung, or still starting for good): the launch
// gives up after its wait and ends as handed over, never as a failure.
TEST_F(SingleInstanceTest, ALockHolderThatNeverAnswersStillEndsTheLaunchQuietly) {
  const std::string lock = (runtime_ / "com.norvane.test.lock").string();
  const int held = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  SingleInstance::Role role = SingleInstance::Role::primary;
  EXPECT_NO_THROW(role = SingleInstance::acquire("com.norvane.test", {{"--x"}, "/"}).role());
  EXPECT_EQ(role, SingleInstance::Role::handed_over);
  close(held);
}

// A peer that trickles bytes cannot hold the reader past its deadline.
TEST_F(SingleInstanceTest, ReadingAHandOverHasADeadline) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  std::atomic<bool> done = false;
  std::thread trickle([&] {
    (void)!write(pair[1], "{", 1);
    while (!done) {
      (void)!write(pair[1], " ", 1);
      usleep(200000);
    }
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(SingleInstance::read_hand_over(pair[0]));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  done = true;
  trickle.join();
  close(pair[1]);
}

TEST_F(SingleInstanceTest, AnOpenRuntimeFolderIsNotTrusted) {
  chmod(runtime_.c_str(), 0777);
  // Falls back to a private folder of its own rather than the shared one.
  EXPECT_NE(instance_folder("com.norvane.test"), runtime_.string());
}

}  // namespace
}  // namespace norvane::shell
