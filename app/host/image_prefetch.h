// Reads a list of files ahead, in a second thread, while the host works
// through them in order: a run over many small files then waits for the disk
// and the kernel's copying on two processors instead of one. Only the files'
// bytes are fetched here; plug-ins are still called from the host's thread
// alone.
#pragma once

#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tessane {

class CImagePrefetcher {
public:
    // What became of one file.
    struct Image {
        // False: the file was not fetched (it was not asked for, or is larger
        // than a fetched image may be); the host reads it itself.
        bool fetched = false;
        // CPI_OK, CPI_ERR_FILEIO (no ordinary file, unreadable, or its length
        // changed while read; a directory, device or pipe is refused
        // without being read, and a pipe's opening never waits) or
        // CPI_ERR_MEMORY.
        int32_t code = 0;
        std::unique_ptr<unsigned char[]> data; // at least size + 1 bytes
        int32_t size = 0;
        size_t capacity = 0; // of data
    };

    struct Limits {
        size_t files = 16;                        // fetched and not yet taken, at most
        size_t bytes = size_t{32} << 20;          // their bytes, at most (one file may go beyond)
        size_t largestFile = size_t{16} << 20;    // larger files are left to the host
    };

    // Fetches paths in order; an empty path is not fetched. Starts the
    // second thread when there is more than one file to fetch.
    explicit CImagePrefetcher(std::vector<std::string> paths);
    CImagePrefetcher(std::vector<std::string> paths, Limits limits);
    ~CImagePrefetcher(); // stops the second thread
    CImagePrefetcher(const CImagePrefetcher&) = delete;
    CImagePrefetcher& operator=(const CImagePrefetcher&) = delete;

    // The image of paths[index], once; indices come in increasing order (a
    // file passed over is given up). When it is not there yet, this thread
    // fetches it, or fetches files further on while the second thread
    // finishes it. done, when given, is an image taken before and no longer
    // needed: its buffer is kept for a file further on, so that a run over
    // thousands of files allocates no memory per file and the two threads
    // do not free each other's blocks.
    Image Take(size_t index, Image&& done);
    Image Take(size_t index);

private:
    struct Slot {
        bool claimed = false;
        bool done = false;
        Image image;
    };

    // Claims the next file to fetch within the limits; false when there is
    // none. Called with the lock held.
    bool ClaimNext(size_t& index);
    // Fetches slot index without the lock, then stores it with the lock.
    void Fetch(std::unique_lock<std::mutex>& lock, size_t index);
    // A buffer given back, or none. Called with the lock held.
    std::unique_ptr<unsigned char[]> TakeSpare(size_t& capacity);
    void KeepSpare(std::unique_ptr<unsigned char[]> buffer, size_t capacity);
    void Work();
    // A new thread first runs where the scheduler puts it, which is often
    // the processor of the thread that started it, and either thread may be
    // moved onto the other's processor later: the two then take turns on
    // one processor for milliseconds (as long as a whole run over a thousand
    // small files) while another stays idle. So while the run goes on, the
    // host thread keeps to the processor it is on and the second thread to
    // the others, when it may use more than one; the host thread's own
    // processors come back when the run ends. Nothing waits for the second
    // thread: when it is behind, the host thread reads files itself.
    void SplitProcessors();
    // Whether the second thread is so far ahead of the host that it waits.
    bool FarAhead() const;
    // Before a thread sleeps until the other wakes it, it watches for a
    // while (kSpinLimit) for the other to change something: waking a thread
    // whose processor has gone idle can take milliseconds on a virtual
    // machine, longer than hundreds of files take. Called with the lock
    // held, which is let go meanwhile; true when something changed.
    bool SpinForChange(std::unique_lock<std::mutex>& lock);
    static constexpr std::chrono::microseconds kSpinLimit{200};

    const std::vector<std::string> paths_;
    const Limits limits_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable hostWake_;   // a file the host waits for is fetched
    std::condition_variable workerWake_; // the host has taken enough to go on fetching
    bool hostWaiting_ = false;
    bool workerWaiting_ = false;
    size_t nextClaim_ = 0;  // the first file nobody has claimed
    size_t nextTake_ = 0;   // the first file not yet taken
    size_t bytesHeld_ = 0;  // of fetched images not yet taken
    std::vector<std::pair<std::unique_ptr<unsigned char[]>, size_t>> spare_; // buffers and their capacities
    bool stopping_ = false;
    std::atomic<uint64_t> events_{0}; // counts files done and taken, and the stop
    bool hostKept_ = false;  // the host thread keeps to one processor until the run ends
    cpu_set_t hostAffinity_{}; // its processors before
    std::thread worker_;
};

// Reads the whole of the ordinary file at path into a buffer of at least its
// size plus one byte, as the host reads a file: into buffer when its
// capacity is enough, else into a new one. Refuses a directory, device or
// pipe without reading it, and a file larger than largest (fetched stays
// false then). The buffer comes back in the image, also when unused.
CImagePrefetcher::Image FetchImage(const std::string& path, size_t largest,
                                   std::unique_ptr<unsigned char[]> buffer = nullptr, size_t capacity = 0);

} // namespace tessane
