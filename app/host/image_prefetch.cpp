#include "image_prefetch.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <utility>

#include "cpi.h"
#include "input_file.h"

namespace tessane {

namespace {

// Buffers for small files are made this large, so that one fits the next file too.
constexpr size_t kSmallestBuffer = size_t{64} << 10;

// A hint to the processor that this thread is spinning.
inline void PauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace

CImagePrefetcher::Image FetchImage(const std::string& path, size_t largest, std::unique_ptr<unsigned char[]> buffer,
                                   size_t capacity) {
    CImagePrefetcher::Image image;
    image.fetched = true;
    image.code = CPI_ERR_FILEIO;
    image.data = std::move(buffer);
    image.capacity = image.data ? capacity : 0;
    // Opened without waiting (a pipe) and checked before any read, as the
    // host opens a file.
    InputFile file;
    if (!file.Open(path))
        return image;
    const int64_t length = file.Size();
    if (length < 0 || static_cast<uint64_t>(length) > largest) {
        image.fetched = false;
        return image;
    }
    const size_t needed = static_cast<size_t>(length) + 1;
    if (image.capacity < needed) {
        const size_t wanted = std::max(needed, kSmallestBuffer);
        image.data.reset(new (std::nothrow) unsigned char[wanted]);
        image.capacity = image.data ? wanted : 0;
        if (image.data == nullptr) {
            image.code = CPI_ERR_MEMORY;
            return image;
        }
    }
    if (file.ReadAll(image.data.get(), static_cast<size_t>(length)) != length)
        return image; // a read error, or the file shrank or grew meanwhile
    image.size = static_cast<int32_t>(length);
    image.code = CPI_OK;
    return image;
}

CImagePrefetcher::CImagePrefetcher(std::vector<std::string> paths)
    : CImagePrefetcher(std::move(paths), Limits{}) {}

CImagePrefetcher::CImagePrefetcher(std::vector<std::string> paths, Limits limits)
    : paths_(std::move(paths)), limits_(limits), slots_(paths_.size()) {
    spare_.reserve(std::min<size_t>(limits_.files + 2, 1024)); // never grown: keeping a buffer cannot fail
    size_t wanted = 0;
    for (const std::string& path : paths_)
        wanted += !path.empty();
    if (wanted > 1) {
        worker_ = std::thread([this] { Work(); });
        SplitProcessors();
    }
}

void CImagePrefetcher::SplitProcessors() {
    const int current = ::sched_getcpu();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (current < 0 || ::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(current, &allowed) ||
        CPU_COUNT(&allowed) < 2)
        return;
    cpu_set_t others = allowed;
    CPU_CLR(current, &others);
    if (::pthread_setaffinity_np(worker_.native_handle(), sizeof others, &others) != 0)
        return;
    cpu_set_t here;
    CPU_ZERO(&here);
    CPU_SET(current, &here);
    if (::sched_setaffinity(0, sizeof here, &here) == 0) {
        hostAffinity_ = allowed;
        hostKept_ = true;
    }
}

CImagePrefetcher::~CImagePrefetcher() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        events_.fetch_add(1, std::memory_order_release);
    }
    workerWake_.notify_one();
    if (worker_.joinable())
        worker_.join();
    if (hostKept_)
        ::sched_setaffinity(0, sizeof hostAffinity_, &hostAffinity_);
}

bool CImagePrefetcher::ClaimNext(size_t& index) {
    // Files not to be fetched are passed over (and count as done).
    const size_t first = nextClaim_;
    while (nextClaim_ < paths_.size() && paths_[nextClaim_].empty()) {
        slots_[nextClaim_].claimed = true;
        slots_[nextClaim_].done = true;
        ++nextClaim_;
    }
    if (nextClaim_ != first) {
        events_.fetch_add(1, std::memory_order_release);
        if (hostWaiting_)
            hostWake_.notify_one(); // the host may be waiting for one of them
    }
    if (nextClaim_ >= paths_.size())
        return false;
    // Ahead of the host, stay within the limits; the file the host waits for
    // is always fetched.
    const bool ahead = nextClaim_ > nextTake_;
    if (ahead && (nextClaim_ - nextTake_ >= limits_.files || bytesHeld_ >= limits_.bytes))
        return false;
    index = nextClaim_++;
    slots_[index].claimed = true;
    return true;
}

void CImagePrefetcher::Fetch(std::unique_lock<std::mutex>& lock, size_t index) {
    size_t capacity = 0;
    std::unique_ptr<unsigned char[]> buffer = TakeSpare(capacity);
    lock.unlock();
    Image image = FetchImage(paths_[index], limits_.largestFile, std::move(buffer), capacity);
    lock.lock();
    if (image.code != CPI_OK) {
        KeepSpare(std::move(image.data), image.capacity);
        image.capacity = 0;
    }
    if (index >= nextTake_) { // else the host has passed it over
        bytesHeld_ += static_cast<size_t>(image.size);
        slots_[index].image = std::move(image);
    } else {
        KeepSpare(std::move(image.data), image.capacity);
    }
    slots_[index].done = true;
    events_.fetch_add(1, std::memory_order_release);
    if (hostWaiting_)
        hostWake_.notify_one();
}

bool CImagePrefetcher::SpinForChange(std::unique_lock<std::mutex>& lock) {
    const uint64_t seen = events_.load(std::memory_order_relaxed);
    lock.unlock();
    const auto until = std::chrono::steady_clock::now() + kSpinLimit;
    bool changed = false;
    while (!changed) {
        for (int i = 0; i < 64 && !changed; ++i) {
            changed = events_.load(std::memory_order_acquire) != seen;
            PauseBriefly();
        }
        if (std::chrono::steady_clock::now() >= until)
            break;
    }
    lock.lock();
    return changed;
}

bool CImagePrefetcher::FarAhead() const {
    // Once the window is full the second thread waits until half of it is
    // taken, rather than waking for every file taken.
    return nextClaim_ - nextTake_ > limits_.files / 2 || bytesHeld_ > limits_.bytes / 2;
}

void CImagePrefetcher::Work() {
    // Opening and closing a file takes the process's table of open files
    // for a moment; with a table of its own (a copy: the files it opens are
    // closed before it ends) this thread never waits for the host thread's
    // opens and closes, nor they for its. Where that is not allowed, the
    // table stays shared, as before.
    ::unshare(CLONE_FILES);
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        size_t index = 0;
        if (ClaimNext(index))
            Fetch(lock, index);
        else if (nextClaim_ >= paths_.size())
            return;
        else if (!SpinForChange(lock)) {
            workerWaiting_ = true;
            workerWake_.wait(lock, [this] { return stopping_ || !FarAhead(); });
            workerWaiting_ = false;
        }
    }
}

CImagePrefetcher::Image CImagePrefetcher::Take(size_t index) { return Take(index, Image{}); }

CImagePrefetcher::Image CImagePrefetcher::Take(size_t index, Image&& done) {
    std::unique_lock<std::mutex> lock(mutex_);
    KeepSpare(std::move(done.data), done.capacity);
    done = {};
    if (index >= slots_.size() || index < nextTake_)
        return {};
    for (; nextTake_ < index; ++nextTake_) { // files passed over are given up
        Image& given = slots_[nextTake_].image;
        bytesHeld_ -= static_cast<size_t>(given.size);
        KeepSpare(std::move(given.data), given.capacity);
        given = {};
    }
    while (!slots_[index].done) {
        size_t claimed = 0;
        if (ClaimNext(claimed))
            Fetch(lock, claimed); // the file wanted, or one further on while the other thread reads it
        else if (!slots_[index].done && !SpinForChange(lock) && !slots_[index].done) {
            hostWaiting_ = true;
            hostWake_.wait(lock);
            hostWaiting_ = false;
        }
    }
    Image image = std::move(slots_[index].image);
    bytesHeld_ -= static_cast<size_t>(image.size);
    nextTake_ = index + 1;
    events_.fetch_add(1, std::memory_order_release);
    if (workerWaiting_ && !FarAhead())
        workerWake_.notify_one();
    return image;
}

std::unique_ptr<unsigned char[]> CImagePrefetcher::TakeSpare(size_t& capacity) {
    if (spare_.empty()) {
        capacity = 0;
        return nullptr;
    }
    auto buffer = std::move(spare_.back().first);
    capacity = spare_.back().second;
    spare_.pop_back();
    return buffer;
}

void CImagePrefetcher::KeepSpare(std::unique_ptr<unsigned char[]> buffer, size_t capacity) {
    // Enough buffers for a full window of files of average size; others,
    // and large ones, go back to the system.
    if (buffer == nullptr || spare_.size() >= spare_.capacity() ||
        capacity > limits_.bytes / std::max<size_t>(limits_.files, 1))
        return;
    spare_.emplace_back(std::move(buffer), capacity);
}

} // namespace tessane
