#include "image_prefetch.h"

#include <new>
#include <sys/stat.h>
#include <utility>

#include "cpi.h"
#include "input_file.h"

namespace tessane {

CImagePrefetcher::Image FetchImage(const std::string& path, size_t largest) {
    CImagePrefetcher::Image image;
    image.fetched = true;
    image.code = CPI_ERR_FILEIO;
    // A pipe or a device is not even opened: opening some devices does
    // something by itself.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return image;
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > largest) {
        image.fetched = false;
        return image;
    }
    InputFile file;
    if (!file.Open(path))
        return image;
    const int64_t length = file.Size();
    if (length < 0 || static_cast<uint64_t>(length) > largest) {
        image.fetched = false; // it grew past what is fetched since the look above
        return image;
    }
    image.data.reset(new (std::nothrow) unsigned char[static_cast<size_t>(length) + 1]);
    if (image.data == nullptr) {
        image.code = CPI_ERR_MEMORY;
        return image;
    }
    if (file.ReadAll(image.data.get(), static_cast<size_t>(length)) != length) {
        image.data.reset();
        return image; // a read error, or the file shrank or grew meanwhile
    }
    image.size = static_cast<int32_t>(length);
    image.code = CPI_OK;
    return image;
}

CImagePrefetcher::CImagePrefetcher(std::vector<std::string> paths)
    : CImagePrefetcher(std::move(paths), Limits{}) {}

CImagePrefetcher::CImagePrefetcher(std::vector<std::string> paths, Limits limits)
    : paths_(std::move(paths)), limits_(limits), slots_(paths_.size()) {
    size_t wanted = 0;
    for (const std::string& path : paths_)
        wanted += !path.empty();
    if (wanted > 1)
        worker_ = std::thread([this] { Work(); });
}

CImagePrefetcher::~CImagePrefetcher() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    workerWake_.notify_one();
    if (worker_.joinable())
        worker_.join();
}

bool CImagePrefetcher::ClaimNext(size_t& index) {
    // Files not to be fetched are passed over (and count as done).
    const size_t first = nextClaim_;
    while (nextClaim_ < paths_.size() && paths_[nextClaim_].empty()) {
        slots_[nextClaim_].claimed = true;
        slots_[nextClaim_].done = true;
        ++nextClaim_;
    }
    if (nextClaim_ != first && hostWaiting_)
        hostWake_.notify_one(); // the host may be waiting for one of them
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
    lock.unlock();
    Image image = FetchImage(paths_[index], limits_.largestFile);
    lock.lock();
    if (index >= nextTake_) { // else the host has passed it over
        bytesHeld_ += static_cast<size_t>(image.size);
        slots_[index].image = std::move(image);
    }
    slots_[index].done = true;
    if (hostWaiting_)
        hostWake_.notify_one();
}

bool CImagePrefetcher::FarAhead() const {
    // Once the window is full the second thread waits until half of it is
    // taken, rather than waking for every file taken.
    return nextClaim_ - nextTake_ > limits_.files / 2 || bytesHeld_ > limits_.bytes / 2;
}

void CImagePrefetcher::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        size_t index = 0;
        if (ClaimNext(index))
            Fetch(lock, index);
        else if (nextClaim_ >= paths_.size())
            return;
        else {
            workerWaiting_ = true;
            workerWake_.wait(lock, [this] { return stopping_ || !FarAhead(); });
            workerWaiting_ = false;
        }
    }
}

CImagePrefetcher::Image CImagePrefetcher::Take(size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (index >= slots_.size() || index < nextTake_)
        return {};
    for (; nextTake_ < index; ++nextTake_) { // files passed over are given up
        bytesHeld_ -= static_cast<size_t>(slots_[nextTake_].image.size);
        slots_[nextTake_].image = {};
    }
    while (!slots_[index].done) {
        size_t claimed = 0;
        if (ClaimNext(claimed))
            Fetch(lock, claimed); // the file wanted, or one further on while the other thread reads it
        else if (!slots_[index].done) {
            hostWaiting_ = true;
            hostWake_.wait(lock);
            hostWaiting_ = false;
        }
    }
    Image image = std::move(slots_[index].image);
    bytesHeld_ -= static_cast<size_t>(image.size);
    nextTake_ = index + 1;
    if (workerWaiting_ && !FarAhead())
        workerWake_.notify_one();
    return image;
}

} // namespace tessane
