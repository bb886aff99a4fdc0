#include "leased_image.h"

#include <csignal>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <sys/mman.h>
#include <unistd.h>

#include "input_file.h"

namespace tessane {

bool CLeasedImage::Map(int fd, struct stat& info) {
    Release();
    if (fd < 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 || !LeaseHolds(fd))
        return false;
    // A broken lease is announced with a signal; SIGIO, the default, would end
    // the program. SIGURG is ignored unless a program asks for it, and the
    // lease is given up soon anyway.
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0 || ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0)
        return false;
    // The file may have changed between the caller's look and the lease;
    // from here on it cannot.
    struct stat leased {};
    void* memory = MAP_FAILED;
    const size_t length = static_cast<size_t>(info.st_size);
    if (::fstat(fd, &leased) == 0 && TFileStamp::Of(leased) == TFileStamp::Of(info)) {
        // The pages are mapped in one go, for reading: populated writable, a
        // private mapping would copy every page at once.
        memory = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (memory != MAP_FAILED && ::mprotect(memory, length, PROT_READ | PROT_WRITE) != 0) {
            ::munmap(memory, length);
            memory = MAP_FAILED;
        }
    }
    if (memory == MAP_FAILED) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    fd_ = fd;
    data_ = static_cast<unsigned char*>(memory);
    length_ = length;
    return true;
}

bool CLeasedImage::LeaseHolds(int fd) {
    struct statfs system {};
    if (::fstatfs(fd, &system) != 0)
        return false;
    switch (static_cast<unsigned long>(system.f_type)) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return true;
    default:
        return false;
    }
}

void CLeasedImage::Release() {
    if (data_ != nullptr)
        ::munmap(data_, length_);
    if (fd_ >= 0) {
        ::fcntl(fd_, F_SETLEASE, F_UNLCK);
        ::close(fd_);
    }
    data_ = nullptr;
    length_ = 0;
    fd_ = -1;
}

} // namespace tessane
