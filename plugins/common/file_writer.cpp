#include "file_writer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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
    return true;
}

bool CFileWriter::Write(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        ssize_t written = ::write(fd, p, n);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += written;
        n -= static_cast<size_t>(written);
    }
    return true;
}

bool CFileWriter::Close() {
    if (fd < 0)
        return false;
    int result = ::close(fd);
    fd = -1;
    return result == 0;
}
