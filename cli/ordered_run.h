// Runs one piece of work per file on two processors and hands the results
// over in the order of the files. A run over a thousand small files spends
// most of its time in the kernel opening and reading them; two processors
// do that in a little over half the time, though only when the two threads
// hardly ever wait for each other: here they claim files sixteen at a time
// and otherwise work alone.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace tessane::cli {

// A hint to the processor that this thread is spinning.
inline void PauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

class COrderedRun {
public:
    // work(index, thread) does the work of file index on thread 0 (the
    // calling thread) or 1 (the second thread) and keeps its result where
    // take will find it; it is never called twice for one index, nor for
    // two indices at once on one thread. take(index) is called on the
    // calling thread, in increasing order of index, once work(index) has
    // returned; false ends the run early. An exception from work reaches
    // the caller when take would have had that index.
    using Work = std::function<void(size_t index, int thread)>;
    using Take = std::function<bool(size_t index)>;

    // Files claimed at a time, and how many such groups may be done and not
    // yet taken: work's results for at most kChunk * kWindow files are kept.
    static constexpr size_t kChunk = 16;
    static constexpr size_t kWindow = 16;

    // Runs work over 0..count-1; false when take ended the run early. The
    // second thread runs only when there are more files than one chunk and
    // the process may use more than one processor; while it runs, the two
    // threads keep to processors of their own.
    static bool Run(size_t count, const Work& work, const Take& take);

    // The slot that keeps index's result: results of indices with the same
    // slot are never kept at once.
    static size_t Slot(size_t index) { return index % (kChunk * kWindow); }
};

// The results of a run, one slot each for the files in flight.
template <typename Result> class COrderedResults {
public:
    explicit COrderedResults(size_t count)
        : slots_(count < COrderedRun::kChunk * COrderedRun::kWindow
                     ? count
                     : COrderedRun::kChunk * COrderedRun::kWindow) {}
    Result& operator[](size_t index) { return slots_[COrderedRun::Slot(index)]; }

private:
    std::vector<Result> slots_;
};

} // namespace tessane::cli
