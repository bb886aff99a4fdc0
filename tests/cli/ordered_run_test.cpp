// The two-thread run under show: every file is worked once and taken once,
// in order, whatever the count and however the threads meet; results kept in
// flight never overwrite each other; a run ends early or on an exception
// without losing the order of what came before.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ordered_run.h"

namespace {

using tessane::cli::COrderedResults;
using tessane::cli::COrderedRun;

constexpr size_t kInFlight = COrderedRun::kChunk * COrderedRun::kWindow;

struct Recorder {
    explicit Recorder(size_t count) : worked(std::make_unique<std::atomic<int>[]>(count)), results(count) {}
    COrderedRun::Work Work() {
        return [this](size_t index, int thread) {
            ASSERT_TRUE(thread == 0 || thread == 1);
            worked[index].fetch_add(1);
            results[index] = index; // overwritten by a file kInFlight further on, were the window not kept
        };
    }
    std::unique_ptr<std::atomic<int>[]> worked;
    COrderedResults<size_t> results;
    std::vector<size_t> taken;
};

TEST(OrderedRun, EveryFileIsWorkedOnceAndTakenOnceInOrder) {
    const size_t counts[] = {0, 1, COrderedRun::kChunk, COrderedRun::kChunk + 1, 1000, 2 * kInFlight + 5};
    for (size_t count : counts) {
        for (bool slowTaker : {false, true}) { // a slow taker fills the window
            SCOPED_TRACE(testing::Message() << count << " files, slow taker " << slowTaker);
            Recorder run(count);
            const bool completed = COrderedRun::Run(count, run.Work(), [&](size_t index) {
                EXPECT_EQ(run.worked[index].load(), 1);
                EXPECT_EQ(run.results[index], index) << "a result was overwritten before it was taken";
                run.taken.push_back(index);
                if (slowTaker && index % 97 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                return true;
            });
            EXPECT_TRUE(completed);
            ASSERT_EQ(run.taken.size(), count);
            for (size_t i = 0; i < count; ++i) {
                EXPECT_EQ(run.taken[i], i);
                EXPECT_EQ(run.worked[i].load(), 1) << i;
            }
        }
    }
}

TEST(OrderedRun, ATakerThatStopsEndsTheRunThere) {
    Recorder run(1000);
    const bool completed = COrderedRun::Run(1000, run.Work(), [&](size_t index) {
        run.taken.push_back(index);
        return index != 40;
    });
    EXPECT_FALSE(completed);
    ASSERT_EQ(run.taken.size(), 41u);
    EXPECT_EQ(run.taken.back(), 40u);
}

TEST(OrderedRun, AnExceptionFromWorkReachesTheCallerAtItsFile) {
    for (size_t failing : {size_t{3}, size_t{50}, size_t{999}}) {
        SCOPED_TRACE(failing);
        std::vector<size_t> taken;
        auto work = [failing](size_t index, int) {
            if (index == failing)
                throw std::runtime_error("no memory");
        };
        EXPECT_THROW(COrderedRun::Run(1000, work,
                                      [&](size_t index) {
                                          taken.push_back(index);
                                          return true;
                                      }),
                     std::runtime_error);
        ASSERT_EQ(taken.size(), failing) << "every file before it was taken, none after";
    }
}

} // namespace
