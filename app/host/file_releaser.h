// Closes files on a few threads of its own. The last close of a file that a
// save has just replaced frees the old file's blocks, and where the file
// system discards freed blocks as they are freed, it waits for the disk each
// time; a batch of saves then hands its old files over here and goes on
// while the disk works through several of them at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace tessane {

class CFileReleaser {
public:
    explicit CFileReleaser(size_t threads = 4);
    // Closes whatever is still waiting, and waits for every close to end.
    ~CFileReleaser();
    CFileReleaser(const CFileReleaser&) = delete;
    CFileReleaser& operator=(const CFileReleaser&) = delete;

    // Closes fd, soon, on another thread (on this one when none can be had).
    void Close(int fd);

private:
    void Work();

    const size_t maxThreads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<int> waiting_;
    size_t idle_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace tessane
