#include "file_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

CFileWriter::~CFileWriter() {
    if (fd >= 0)
        ::close(fd);
}

bool CFileWriter::Create(const char* fileName) {
    if (fd >= 0 || fileName == nullptr || *fileName == '\0')
        return false;
    // An empty file (the host hands over a new temporary file) is not
    // truncated: on ext4 a truncated file is written out at once when it is
    // closed, one slow disk write per file in a batch of saves. A file with
    // contents is emptied as before.
    fd = ::open(fileName, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || (info.st_size != 0 && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        fd = -1;
        return false;
    }
    gathered = 0;
    return true;
}

bool CFileWriter::Write(const void* data, size_t n) {
    if (fd < 0)
        return false;
    if (n <= kGatherSize - gathered) {
        if (n > 0)
            std::memcpy(gather + gathered, data, n);
        gathered += n;
        return true;
    }
    return WriteThrough(data, n);
}

ssize_t CFileWriter::WriteSome(const iovec* pieces, int count) {
    iovec call[2];
    int taken = 0;
    size_t room = kLargestCall;
    for (; taken < count && taken < 2 && room > 0; ++taken) {
        call[taken] = pieces[taken];
        call[taken].iov_len = std::min(room, pieces[taken].iov_len);
        room -= call[taken].iov_len;
    }
    return ::writev(fd, call, taken);
}

bool CFileWriter::WriteThrough(const void* data, size_t n) {
    iovec pieces[2] = {{gather, gathered}, {const_cast<void*>(data), n}};
    iovec* next = pieces;
    int count = 2;
    while (count > 0) {
        if (next->iov_len == 0) {
            ++next;
            --count;
            continue;
        }
        ssize_t written = WriteSome(next, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Steps over what went out, which may end inside a piece.
        auto left = static_cast<size_t>(written);
        while (count > 0 && left >= next->iov_len) {
            left -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<unsigned char*>(next->iov_base) + left;
            next->iov_len -= left;
        }
    }
    gathered = 0;
    return true;
}

bool CFileWriter::Close() {
    if (fd < 0)
        return false;
    const bool flushed = gathered == 0 || WriteThrough(nullptr, 0);
    int result = ::close(fd);
    fd = -1;
    return flushed && result == 0;
}
