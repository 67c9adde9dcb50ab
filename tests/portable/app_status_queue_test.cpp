#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/status_queue.h"

namespace kest {

namespace {

CStatusMessage Line(const std::string& text) { return CStatusMessage{52, 0, 0, text}; }

}  // namespace

// Only the message that finds the queue empty wakes the window; taking everything empties it, so
// that the next message wakes it again. Messages come out in the order they went in.
TEST(StatusQueue, WakesOnlyWhenTurningNonEmptyAndKeepsOrder) {
    CStatusQueue queue;
    EXPECT_TRUE(queue.Empty());
    EXPECT_TRUE(queue.Push(Line("a")));
    EXPECT_FALSE(queue.Push(CStatusMessage{50, 7, 0, ""}));
    EXPECT_FALSE(queue.Push(CStatusMessage{51, 0, 1, ""}));
    EXPECT_FALSE(queue.Empty());

    const std::vector<CStatusMessage> taken = queue.TakeAll();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].line, "a");
    EXPECT_EQ(taken[1].wParam, 7u);
    EXPECT_EQ(taken[2].lParam, 1);
    EXPECT_TRUE(queue.Empty());
    EXPECT_TRUE(queue.TakeAll().empty());
    EXPECT_TRUE(queue.Push(Line("b")));
}

// A worker pushing while the window takes: every message arrives once and in order, and whenever
// messages wait, a wake-up is due (a lost wake-up would leave the last ones waiting for ever).
TEST(StatusQueue, NoMessageIsLostOrLeftWithoutAWakeUp) {
    constexpr int kMessages = 20000;
    CStatusQueue queue;
    std::mutex lock;
    std::condition_variable woken;
    int wakeUps = 0;

    std::thread worker([&] {
        for (int i = 0; i < kMessages; ++i) {
            if (queue.Push(Line(std::to_string(i)))) {
                const std::lock_guard<std::mutex> hold(lock);
                ++wakeUps;
                woken.notify_one();
            }
        }
    });

    std::vector<std::string> received;
    bool stuck = false;
    while (static_cast<int>(received.size()) < kMessages && !stuck) {
        std::unique_lock<std::mutex> hold(lock);
        // Generous: only a lost wake-up ever waits this long.
        stuck = !woken.wait_for(hold, std::chrono::seconds(20), [&] { return wakeUps > 0; });
        if (stuck) break;
        --wakeUps;
        hold.unlock();
        for (CStatusMessage& message : queue.TakeAll()) received.push_back(message.line);
    }
    worker.join();
    ASSERT_FALSE(stuck) << "messages wait without a wake-up after " << received.size();
    ASSERT_EQ(received.size(), static_cast<std::size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i) ASSERT_EQ(received[i], std::to_string(i));
}

}  // namespace kest
