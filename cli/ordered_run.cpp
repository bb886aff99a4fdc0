#include "ordered_run.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

namespace tessane::cli {

namespace {

// Waits until ready() holds. A thread put to sleep until another wakes it
// can take milliseconds to run again on a virtual machine whose processor
// went idle meanwhile, longer than a chunk of files takes, so the waiting
// thread watches for a while first, then sleeps in steps that grow from
// 50 microseconds to 5 milliseconds (a long wait, such as for a reader of
// the output who has stopped reading, then costs next to nothing).
template <typename Ready> void WaitUntil(Ready ready) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point watchUntil = Clock::now() + std::chrono::microseconds(200);
    std::chrono::microseconds step(50);
    while (!ready()) {
        if (Clock::now() < watchUntil) {
            for (int i = 0; i < 64 && !ready(); ++i)
                PauseBriefly();
        } else {
            std::this_thread::sleep_for(step);
            step = std::min(step * 2, std::chrono::microseconds(5000));
        }
    }
}

class Runner {
public:
    Runner(size_t count, const COrderedRun::Work& work)
        : count_(count), chunks_((count + COrderedRun::kChunk - 1) / COrderedRun::kChunk), work_(work),
          states_(std::min(chunks_, COrderedRun::kWindow)) {}
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;
    ~Runner() { StopSecondThread(); }

    bool Run(const COrderedRun::Take& take) {
        if (count_ > COrderedRun::kChunk)
            StartSecondThread();
        for (size_t next = 0; next < chunks_;) {
            ChunkState& state = states_[next % COrderedRun::kWindow];
            if (state.done.load(std::memory_order_acquire)) {
                if (!TakeChunk(next, state, take))
                    return false;
                ++next;
                continue;
            }
            size_t chunk = 0;
            if (TryClaim(chunk))
                RunChunk(chunk, 0);
            else
                WaitUntil([&state] { return state.done.load(std::memory_order_acquire); });
        }
        return true;
    }

private:
    struct ChunkState {
        std::atomic<bool> done{false};
        std::exception_ptr failure;
        size_t failedAt = 0; // the file whose work threw failure; none after it was worked
    };

    // Hands chunk's results to take, then frees its state for the chunk
    // kWindow further on.
    bool TakeChunk(size_t chunk, ChunkState& state, const COrderedRun::Take& take) {
        const size_t end = std::min(count_, (chunk + 1) * COrderedRun::kChunk);
        for (size_t index = chunk * COrderedRun::kChunk; index < end; ++index) {
            if (state.failure && index == state.failedAt)
                std::rethrow_exception(state.failure);
            if (!take(index))
                return false;
        }
        state.done.store(false, std::memory_order_relaxed);
        taken_.store(chunk + 1, std::memory_order_release);
        return true;
    }

    // The next chunk nobody has claimed, unless it lies beyond the window.
    bool TryClaim(size_t& chunk) {
        size_t next = nextClaim_.load(std::memory_order_relaxed);
        for (;;) {
            if (next >= chunks_ || next >= taken_.load(std::memory_order_acquire) + COrderedRun::kWindow)
                return false;
            if (nextClaim_.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel)) {
                chunk = next;
                return true;
            }
        }
    }

    void RunChunk(size_t chunk, int thread) {
        ChunkState& state = states_[chunk % COrderedRun::kWindow];
        const size_t end = std::min(count_, (chunk + 1) * COrderedRun::kChunk);
        for (size_t index = chunk * COrderedRun::kChunk; index < end; ++index) {
            try {
                work_(index, thread);
            } catch (...) {
                state.failure = std::current_exception();
                state.failedAt = index;
                break;
            }
        }
        state.done.store(true, std::memory_order_release);
    }

    void SecondThreadLoop() {
        // Opening and closing a file takes the process's table of open files
        // for a moment; with a table of its own (a copy: what this thread
        // opens, it closes) neither thread waits for the other's opens and
        // closes. Where that is not allowed, the table stays shared.
        ::unshare(CLONE_FILES);
        while (!stopping_.load(std::memory_order_acquire)) {
            size_t chunk = 0;
            if (TryClaim(chunk)) {
                RunChunk(chunk, 1);
                continue;
            }
            if (nextClaim_.load(std::memory_order_acquire) >= chunks_)
                return;
            WaitUntil([this] {
                return stopping_.load(std::memory_order_acquire) ||
                       nextClaim_.load(std::memory_order_acquire) <
                           taken_.load(std::memory_order_acquire) + COrderedRun::kWindow;
            });
        }
    }

    // A new thread first runs where the scheduler puts it, often on the
    // processor of the thread that made it, and either thread may later be
    // moved onto the other's: the two then take turns on one processor for
    // milliseconds while another stays idle. So the second thread is born on
    // the processors other than this thread's, and this thread keeps to its
    // own until the run ends.
    void StartSecondThread() {
        const int current = ::sched_getcpu();
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (current < 0 || ::sched_getaffinity(0, sizeof allowed, &allowed) != 0 ||
            !CPU_ISSET(current, &allowed) || CPU_COUNT(&allowed) < 2)
            return;
        cpu_set_t others = allowed;
        CPU_CLR(current, &others);
        pthread_attr_t attributes;
        if (::pthread_attr_init(&attributes) != 0)
            return;
        const bool started = ::pthread_attr_setaffinity_np(&attributes, sizeof others, &others) == 0 &&
                             ::pthread_create(&thread_, &attributes, &Runner::SecondThreadMain, this) == 0;
        ::pthread_attr_destroy(&attributes);
        if (!started)
            return;
        threadStarted_ = true;
        cpu_set_t here;
        CPU_ZERO(&here);
        CPU_SET(current, &here);
        if (::sched_setaffinity(0, sizeof here, &here) == 0) {
            ownAffinity_ = allowed;
            affinityKept_ = true;
        }
    }

    static void* SecondThreadMain(void* runner) {
        static_cast<Runner*>(runner)->SecondThreadLoop();
        return nullptr;
    }

    void StopSecondThread() {
        if (threadStarted_) {
            stopping_.store(true, std::memory_order_release);
            ::pthread_join(thread_, nullptr);
            threadStarted_ = false;
        }
        if (affinityKept_) {
            ::sched_setaffinity(0, sizeof ownAffinity_, &ownAffinity_);
            affinityKept_ = false;
        }
    }

    const size_t count_;
    const size_t chunks_;
    const COrderedRun::Work& work_;
    std::vector<ChunkState> states_; // chunk c's at c % kWindow
    std::atomic<size_t> nextClaim_{0};
    std::atomic<size_t> taken_{0}; // chunks taken
    std::atomic<bool> stopping_{false};
    pthread_t thread_{};
    bool threadStarted_ = false;
    bool affinityKept_ = false;
    cpu_set_t ownAffinity_{};
};

} // namespace

bool COrderedRun::Run(size_t count, const Work& work, const Take& take) {
    Runner runner(count, work);
    return runner.Run(take);
}

} // namespace tessane::cli
