// The per-client queues: a few running and a bounded number waiting per
// client, the clients served in turn, and a cancelled request never run.
#include "network/request_queues.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace shop::network {
namespace {

using namespace std::chrono_literals;

// Holds every task that takes it until the test lets go.
class Gate {
public:
    void wait() { opened_.wait(); }
    void open() { release_.set_value(); }

private:
    std::promise<void> release_;
    std::shared_future<void> opened_ = release_.get_future().share();
};

class Record {
public:
    void add(const std::string& what) {
        const std::lock_guard lock(mutex_);
        order_.push_back(what);
    }
    std::vector<std::string> order() {
        const std::lock_guard lock(mutex_);
        return order_;
    }
    // Until `count` entries are in or a second passes.
    std::vector<std::string> await(std::size_t count) {
        for (int i = 0; i < 1000 && order().size() < count; ++i) std::this_thread::sleep_for(1ms);
        return order();
    }

private:
    std::mutex mutex_;
    std::vector<std::string> order_;
};

RequestQueues::Cancelled fresh() { return std::make_shared<std::atomic<bool>>(false); }

TEST(RequestQueues, AClientHasFourRunningAndSixtyFourWaitingAndOnlyPastThatIsRefused) {
    Gate gate;
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> done{0};
    {
        RequestQueues queues(8, QueueLimits{.running = 4, .waiting = 64});
        int accepted = 0;
        for (int i = 0; i < 69; ++i) {
            const bool queued = queues.submit("device 1", fresh(), [&] {
                const int now = ++running;
                int seen = most.load();
                while (seen < now && !most.compare_exchange_weak(seen, now)) {
                }
                gate.wait();
                --running;
                ++done;
            });
            if (queued) ++accepted;
        }
        EXPECT_EQ(accepted, 68);
        // Another client is not held by the first one's full queue.
        std::promise<void> other;
        ASSERT_TRUE(queues.submit("device 2", fresh(), [&] { other.set_value(); }));
        EXPECT_EQ(other.get_future().wait_for(2s), std::future_status::ready);
        for (int i = 0; i < 2000 && running < 4; ++i) std::this_thread::sleep_for(1ms);
        // Four of the eight workers are held, and no fifth takes this client's work.
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(running, 4);
        gate.open();
        for (int i = 0; i < 2000 && done < 68; ++i) std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(done, 68);
    EXPECT_EQ(most, 4);
}

TEST(RequestQueues, TheWorkersServeTheClientsInTurn) {
    Gate gate;
    Record record;
    RequestQueues queues(1, QueueLimits{.running = 4, .waiting = 64});
    // The one worker is held while the queues fill.
    ASSERT_TRUE(queues.submit("holder", fresh(), [&] { gate.wait(); }));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(queues.submit("flood", fresh(), [&record] { record.add("flood"); }));
    }
    ASSERT_TRUE(queues.submit("till", fresh(), [&record] { record.add("till"); }));
    gate.open();
    const auto order = record.await(21);
    ASSERT_EQ(order.size(), 21U);
    // The till waits for one of the flood's requests, not for all twenty.
    EXPECT_EQ(order[0], "flood");
    EXPECT_EQ(order[1], "till");
}

TEST(RequestQueues, ARequestCancelledBeforeItsTurnIsDroppedWithoutRunning) {
    Gate gate;
    Record record;
    RequestQueues queues(1, QueueLimits{.running = 4, .waiting = 64});
    ASSERT_TRUE(queues.submit("device 1", fresh(), [&] { gate.wait(); }));
    std::vector<RequestQueues::Cancelled> flags;
    for (int i = 0; i < 3; ++i) {
        flags.push_back(fresh());
        ASSERT_TRUE(queues.submit("device 1", flags.back(), [&record, i] { record.add("ran " + std::to_string(i)); }));
    }
    flags[0]->store(true);
    flags[2]->store(true);
    gate.open();
    ASSERT_TRUE(queues.submit("device 1", fresh(), [&record] { record.add("after"); }));
    EXPECT_EQ(record.await(2), (std::vector<std::string>{"ran 1", "after"}));
}

}  // namespace
}  // namespace shop::network
