// The work pool: never more tasks at once than its size, every task run
// once, a pool of one running each task on the handing thread itself, and
// Drain and the end waiting for what was handed in.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "WorkPool.h"

namespace {

TEST(WorkPool, RunsEveryTaskOnceAndNeverMoreAtOnceThanItsSize)
{
    for (const int nSize : {2, 8, 64}) {
        SCOPED_TRACE(nSize);
        std::atomic<int> nNow{0}, nMost{0};
        std::vector<std::atomic<int>> runs(500);
        {
            CWorkPool pool(static_cast<std::size_t>(nSize));
            for (auto& run : runs)
                pool.Submit([&] {
                    const int n = ++nNow;
                    for (int most = nMost.load(); n > most && !nMost.compare_exchange_weak(most, n);) {
                    }
                    // The first tasks hold on until the pool runs as many at
                    // once as it may (or a long while has passed).
                    const auto tGiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                    while (nMost.load() < nSize && std::chrono::steady_clock::now() < tGiveUp)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    ++run;
                    --nNow;
                });
            pool.Drain();
            for (const auto& run : runs)
                ASSERT_EQ(run.load(), 1);
            // More after a drain, and the end waits for them.
            for (auto& run : runs)
                pool.Submit([&] { ++run; });
        }
        for (const auto& run : runs)
            ASSERT_EQ(run.load(), 2);
        EXPECT_EQ(nMost.load(), nSize);
    }
}

TEST(WorkPool, OfOneRunsEachTaskOnTheHandingThread)
{
    CWorkPool pool(0);  // asked for none: one
    EXPECT_EQ(pool.Size(), 1u);
    const std::thread::id self = std::this_thread::get_id();
    bool bRan = false;
    pool.Submit([&] { bRan = std::this_thread::get_id() == self; });
    EXPECT_TRUE(bRan);  // done when Submit returned
    EXPECT_EQ(CWorkPool(100000).Size(), CWorkPool::kMostThreads);
}

} // namespace
