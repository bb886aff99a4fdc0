#include "file_releaser.h"

#include <exception>
#include <new>
#include <unistd.h>

namespace tessane {

CFileReleaser::CFileReleaser(size_t threads) : maxThreads_(threads) {}

CFileReleaser::~CFileReleaser() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
    for (int fd : waiting_) // only when no thread could be started
        ::close(fd);
}

void CFileReleaser::Close(int fd) {
    if (fd < 0)
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    try {
        waiting_.push_back(fd);
    } catch (const std::bad_alloc&) {
        lock.unlock();
        ::close(fd);
        return;
    }
    // Threads are started as files arrive, so a single save starts one.
    if (idle_ == 0 && threads_.size() < maxThreads_) {
        try {
            threads_.emplace_back([this] { Work(); });
        } catch (const std::exception&) {
            // No thread: the file waits for one already running, or for the end.
        }
    }
    lock.unlock();
    wake_.notify_one();
}

void CFileReleaser::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!waiting_.empty()) {
            const int fd = waiting_.back();
            waiting_.pop_back();
            lock.unlock();
            ::close(fd);
            lock.lock();
            continue;
        }
        if (stopping_)
            return;
        ++idle_;
        wake_.wait(lock);
        --idle_;
    }
}

} // namespace tessane
