#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/status_queue.h"

namespace kest {

namespace {

CStatusReport Line(const std::string& text) {
    return CTaskLineReport{CTaskLineReport::CKind::Begun, text};
}

std::string LineOf(const CStatusReport& report) { return std::get<CTaskLineReport>(report).line; }

}  // namespace

// Only the report that finds the queue empty wakes the window; taking everything empties it, so
// that the next report wakes it again. Reports come out in the order they went in.
TEST(StatusQueue, WakesOnlyWhenTurningNonEmptyAndKeepsOrder) {
    CStatusQueue queue;
    EXPECT_TRUE(queue.Empty());
    EXPECT_TRUE(queue.Push(Line("a")));
    EXPECT_FALSE(queue.Push(CTaskCountReport{7}));
    EXPECT_FALSE(queue.Push(CRunFinishedReport{0, true}));
    EXPECT_FALSE(queue.Empty());

    const std::vector<CStatusReport> taken = queue.TakeAll();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(LineOf(taken[0]), "a");
    EXPECT_EQ(std::get<CTaskCountReport>(taken[1]).count, 7u);
    EXPECT_TRUE(std::get<CRunFinishedReport>(taken[2]).restartNeeded);
    EXPECT_TRUE(queue.Empty());
    EXPECT_TRUE(queue.TakeAll().empty());
    EXPECT_TRUE(queue.Push(Line("b")));
}

// A worker pushing while the window takes: every report arrives once and in order, and whenever
// reports wait, a wake-up is due (a lost wake-up would leave the last ones waiting for ever).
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
        for (const CStatusReport& report : queue.TakeAll()) received.push_back(LineOf(report));
    }
    worker.join();
    ASSERT_FALSE(stuck) << "messages wait without a wake-up after " << received.size();
    ASSERT_EQ(received.size(), static_cast<std::size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i) ASSERT_EQ(received[i], std::to_string(i));
}

}  // namespace kest
