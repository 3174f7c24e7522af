/*
 * Pushes small made-up changes and checks the order in which they come back, the wait after a
 * retry, the byte bound and the end of waiting on stop. Each push states its own size, so the
 * bounds are tested with round numbers and not with real JSON sizes. Most checks go through one
 * helper that takes a change and finishes it at once; the tests about a change still being served
 * call take() themselves.
 */
#include "realtime/change_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace norvane::server::realtime {
namespace {

using nlohmann::json;

json change(const std::string& project, int n) {
  return {
      {"schema", "public"}, {"table", "messages"}, {"record", {{"project_id", project}, {"n", n}}}};
}

// Takes the next turn, marks it done and names it "project:n".
std::string serve(ChangeQueue& queue) {
  // The result is dereferenced unchecked, so this may only be called on a queue that is not
  // stopped and has a change to hand out, now or after a delay.
  const auto turn = queue.take();
  queue.done(*turn);
  return (*turn->change)["record"]["project_id"].get<std::string>() + ":" +
         std::to_string((*turn->change)["record"]["n"].get<int>());
}

TEST(ChangeQueue, KeysByProjectThenTable) {
  EXPECT_EQ(change_queue_key(change("p1", 0)), "project:p1");
  EXPECT_EQ(change_queue_key({{"schema", "public"},
                              {"table", "message_reactions"},
                              {"record", nullptr},
                              {"old_record", {{"project_id", "p2"}}}}),
            "project:p2");
  EXPECT_EQ(
      change_queue_key({{"schema", "public"}, {"table", "notifications"}, {"record", {{"id", 1}}}}),
      "table:public.notifications");
}

TEST(ChangeQueue, ServesProjectsInTurnAndEachProjectInOrder) {
  ChangeQueue queue(1 << 20);
  for (int n = 0; n < 3; ++n) queue.push(change("bulk", n), 10);
  queue.push(change("quiet", 0), 10);
  queue.push(change("bulk", 3), 10);
  queue.push(change("other", 0), 10);
  std::vector<std::string> served;
  // The turns start as bulk, quiet, other. After bulk:0 its project goes to the back, so the other
  // two are served before bulk:1, and then bulk runs on alone.
  for (int i = 0; i < 6; ++i) served.push_back(serve(queue));
  EXPECT_EQ(served, (std::vector<std::string>{"bulk:0", "quiet:0", "other:0", "bulk:1", "bulk:2",
                                              "bulk:3"}));
}

TEST(ChangeQueue, KeepsAProjectOutWhileOneOfItsChangesIsServed) {
  ChangeQueue queue(1 << 20);
  queue.push(change("a", 0), 10);
  queue.push(change("a", 1), 10);
  queue.push(change("b", 0), 10);
  const auto first = queue.take();
  EXPECT_EQ(serve(queue), "b:0");  // not a:1 while a:0 is out
  queue.done(*first);
  EXPECT_EQ(serve(queue), "a:1");
}

TEST(ChangeQueue, RetriesAChangeFirstAfterItsDelayWhileOthersGoOn) {
  ChangeQueue queue(1 << 20);
  queue.push(change("a", 0), 10);
  queue.push(change("a", 1), 10);
  queue.push(change("b", 0), 10);
  const auto started = ChangeQueue::Clock::now();
  queue.retry(*queue.take(), std::chrono::milliseconds(50));
  EXPECT_EQ(serve(queue), "b:0");
  // Only project a is left and its delay is still running, so this take waits. It must bring a:0
  // again, not a:1.
  EXPECT_EQ(serve(queue), "a:0");
  EXPECT_GE(ChangeQueue::Clock::now() - started, std::chrono::milliseconds(50));
  EXPECT_EQ(serve(queue), "a:1");
}

TEST(ChangeQueue, HoldsThePusherPastItsBoundUntilChangesGoOut) {
  ChangeQueue queue(25);
  queue.push(change("a", 0), 10);
  queue.push(change("a", 1), 10);
  std::atomic<bool> pushed = false;
  std::thread pusher([&] {
    // 20 bytes are queued and 10 more would make 30, past the bound of 25. Serving a:0 leaves 10,
    // and the push then fits with 20.
    queue.push(change("a", 2), 10);
    pushed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(pushed);
  EXPECT_EQ(serve(queue), "a:0");
  pusher.join();
  EXPECT_TRUE(pushed);
}

TEST(ChangeQueue, StopEndsWaitingTakersAndPushers) {
  ChangeQueue queue(10);
  queue.push(change("a", 0), 10);
  std::thread pusher([&] { EXPECT_FALSE(queue.push(change("a", 1), 10)); });
  // Taken but never marked done: its 10 bytes still fill the queue for the pusher, and its project
  // stays out of the turns for the taker.
  const auto busy = queue.take();
  std::thread taker([&] { EXPECT_FALSE(queue.take()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  queue.stop();
  pusher.join();
  taker.join();
}

}  // namespace
}  // namespace norvane::server::realtime
