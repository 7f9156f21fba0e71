/*
 * Checks the process-wide MessageQueue. Targets derived from MessageTarget have an id and are
 * posted messages carrying an id, wParam, lParam and an optional owned payload. Only the thread
 * bound by BindToCurrentThread dispatches them, through Pump or PumpUntil. The tests cover
 * delivery order across posting threads, messages posted during a dispatch waiting for the next
 * Pump, payloads freed on every path, a gone target refusing posts while a new target gets a
 * different id, and pumping from another thread doing nothing.
 */
#include "platform/MessageQueue.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::Message;
using platform::MessagePayload;
using platform::MessageQueue;

namespace {

struct Recorder : platform::MessageTarget {
    // Each dispatched message as an (id, wParam) pair, in delivery order.
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> received;
    // Optional hook, run after recording, that lets a test post or take the payload from inside a
    // dispatch.
    std::function<void(Message&)> onMessage;

protected:
    void OnMessage(Message& message) override {
        received.emplace_back(message.id, message.wParam);
        if (onMessage) onMessage(message);
    }
};

struct CountedPayload : MessagePayload {
    // Counts live payloads through the shared counter, so a test sees exactly when the queue frees
    // one.
    explicit CountedPayload(int* alive) : alive(alive) { ++*alive; }
    ~CountedPayload() override { --*alive; }
    int* alive;
};

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        MessageQueue::Instance().BindToCurrentThread();
        // The queue is one instance for the whole process; pumping here drains anything an earlier
        // test left.
        MessageQueue::Instance().Pump();
    }
};

TEST_F(MessageQueueTest, DeliversInPostingOrderAcrossTargetsAndThreads) {
    Recorder a, b;
    constexpr int PER_THREAD = 500;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&, t] {
            // Threads 0 and 2 post to a, and threads 1 and 3 to b, each with its own id 100 + t
            // and wParam 0..499; so each target receives 1000 interleaved messages plus the final
            // one.
            Recorder& target = t % 2 ? b : a;
            for (int i = 0; i < PER_THREAD; ++i) target.Post(100 + t, static_cast<std::uintptr_t>(i));
        });
    }
    for (auto& poster : posters) poster.join();
    a.Post(1, 0);
    b.Post(2, 0);
    MessageQueue::Instance().Pump();

    ASSERT_EQ(a.received.size(), 2u * PER_THREAD + 1);
    ASSERT_EQ(b.received.size(), 2u * PER_THREAD + 1);
    // Each thread's messages arrive in the order that thread posted them; the last posts come last.
    for (Recorder* r : { &a, &b }) {
        // For each id the expected wParam starts at 0 (the map's default) and counts up.
        // Interleaving between threads is allowed, but reordering within one thread is not. The
        // last entry is skipped because it is the final post.
        std::map<std::uint32_t, std::uintptr_t> next;
        for (std::size_t i = 0; i + 1 < r->received.size(); ++i) {
            auto [id, w] = r->received[i];
            EXPECT_EQ(w, next[id]++) << "message " << id;
        }
    }
    EXPECT_EQ(a.received.back().first, 1u);
    EXPECT_EQ(b.received.back().first, 2u);
}

TEST_F(MessageQueueTest, MessagesPostedWhileDispatchingWaitForTheNextPump) {
    Recorder r;
    r.onMessage = [&](Message& m) {
        if (m.id == 1) r.Post(2);
    };
    r.Post(1);
    // Pump returns how many messages it dispatched: 1 here, since message 2 was queued during that
    // dispatch.
    EXPECT_EQ(MessageQueue::Instance().Pump(), 1u);
    EXPECT_EQ(r.received.size(), 1u);
    EXPECT_TRUE(MessageQueue::Instance().HasPending());
    EXPECT_EQ(MessageQueue::Instance().Pump(), 1u);
    ASSERT_EQ(r.received.size(), 2u);
    EXPECT_EQ(r.received[1].first, 2u);
}

TEST_F(MessageQueueTest, PayloadsAreFreedWhetherHandledKeptOrDropped) {
    int alive = 0;
    std::unique_ptr<MessagePayload> kept;
    {
        Recorder r;
        r.onMessage = [&](Message& m) {
            // Moving the payload out of the message keeps it alive after the dispatch.
            if (m.id == 1) kept = std::move(m.payload);
        };
        r.Post(1, 0, 0, std::make_unique<CountedPayload>(&alive));
        r.Post(2, 0, 0, std::make_unique<CountedPayload>(&alive));
        MessageQueue::Instance().Pump();
        EXPECT_EQ(alive, 1);  // the handler kept the first; the second went with its message
        r.Post(3, 0, 0, std::make_unique<CountedPayload>(&alive));
        EXPECT_EQ(alive, 2);
    }  // the target goes with a message still queued
    // Destroying the target drops its queued message 3 and frees that payload, leaving only the
    // kept one, and nothing stays pending.
    EXPECT_EQ(alive, 1);
    EXPECT_FALSE(MessageQueue::Instance().HasPending());
    kept.reset();
    EXPECT_EQ(alive, 0);
}

TEST_F(MessageQueueTest, PostingToAGoneTargetFailsAndFreesThePayload) {
    platform::TargetId gone;
    {
        Recorder r;
        gone = r.Id();
    }
    int alive = 0;
    // Post returns false for a target that no longer exists, and the payload is freed rather than
    // kept.
    EXPECT_FALSE(MessageQueue::Instance().Post(gone, 1, 0, 0, std::make_unique<CountedPayload>(&alive)));
    EXPECT_EQ(alive, 0);
    Recorder newcomer;
    // A newly made target gets a different id, so the stale id cannot reach it.
    EXPECT_NE(newcomer.Id(), gone);
}

TEST_F(MessageQueueTest, OnlyTheUserInterfaceThreadDispatches) {
    Recorder r;
    r.Post(7);
    // Starting at 99 shows whether the worker's Pump ran and returned.
    std::size_t fromWorker = 99;
    // Any thread other than the bound one gets 0 from Pump, and the message stays queued.
    std::thread([&] { fromWorker = MessageQueue::Instance().Pump(); }).join();
    EXPECT_EQ(fromWorker, 0u);
    EXPECT_TRUE(r.received.empty());
    EXPECT_EQ(MessageQueue::Instance().Pump(), 1u);
}

TEST_F(MessageQueueTest, PumpUntilWaitsForAWorkerAndGivesUpAtItsTimeOut) {
    Recorder r;
    std::thread worker([&] {
        std::this_thread::sleep_for(50ms);
        r.Post(42);
    });
    // PumpUntil wakes for a message posted from another thread and returns true once the predicate
    // holds.
    EXPECT_TRUE(MessageQueue::Instance().PumpUntil([&] { return !r.received.empty(); }, 5s));
    worker.join();
    EXPECT_EQ(r.received.at(0).first, 42u);

    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(MessageQueue::Instance().PumpUntil([] { return false; }, 100ms));
    // On time-out it returns false only after the full 100 ms has passed.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
}

}  // namespace
