// A file opened for reading whole, by the host and by the reader that
// fetches files ahead of it.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessane {

// One state of a file's contents: which file, its length and its
// modification and change times. Every write changes the change time, and
// the kernel makes a write that follows a look at the times show in them.
struct TFileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};

    static TFileStamp Of(const struct stat& info) {
        return TFileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    }
    bool operator==(const TFileStamp& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// Reads up to n bytes of fd from offset on, going on after short reads.
// Returns the count read (less than n only at the end of the file), or -1 on
// a read error.
inline int64_t ReadAt(int fd, void* buffer, size_t n, off_t offset) {
    size_t done = 0;
    while (done < n) {
        const ssize_t got =
            ::pread(fd, static_cast<unsigned char*>(buffer) + done, n - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

// A file opened for reading; closed when it goes out of scope.
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { Close(); }

    // Opens an ordinary file for reading. A directory, a device or a pipe is
    // refused, as is a file another program holds an exclusive lock on (the
    // nearest Linux has to "others may read but not write while it is open").
    bool Open(const std::string& path) {
        // O_NONBLOCK: opening a pipe must not wait for a writer.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0)
            return false;
        if (::fstat(fd_, &info_) != 0 || !S_ISREG(info_.st_mode) || !lockShared()) {
            Close();
            return false;
        }
        return true;
    }

    int64_t Size() const { return static_cast<int64_t>(info_.st_size); }
    int Fd() const { return fd_; }
    // Gives the open file (and its lock) to the caller, who closes it.
    int ReleaseFd() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    const struct stat& Info() const { return info_; }

    // Reads the whole file of length bytes into buffer, which holds one
    // more: getting that byte too means the file grew. A read of an
    // ordinary file gives less than asked only at the file's end, so a read
    // that ends exactly at length needs no second read to learn that.
    // Returns the count read (not length when the file shrank or grew
    // meanwhile), or -1 on a read error.
    int64_t ReadAll(unsigned char* buffer, size_t length) {
        size_t done = 0;
        for (;;) {
            const size_t wanted = length + 1 - done;
            ssize_t got = ::read(fd_, buffer + done, wanted);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return -1;
            done += static_cast<size_t>(got);
            if (got == 0 || done > length || (done == length && static_cast<size_t>(got) < wanted))
                return static_cast<int64_t>(done);
        }
    }

    // Reads up to the first n bytes of the file (see ReadAt).
    int64_t ReadUpTo(unsigned char* buffer, size_t n) { return ReadAt(fd_, buffer, n, 0); }

    void Close() {
        if (fd_ >= 0)
            ::close(fd_); // also drops the lock
        fd_ = -1;
    }

private:
    bool lockShared() {
        if (::flock(fd_, LOCK_SH | LOCK_NB) == 0)
            return true;
        // Only a lock held by someone else refuses the file; a file system
        // without locks does not.
        return errno != EWOULDBLOCK;
    }

    int fd_ = -1;
    struct stat info_ {};
};

} // namespace tessane
