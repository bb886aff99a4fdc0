// A large file's image read in place: mapped from the page cache instead of
// copied into fresh memory, which for a photo of a hundred megabytes costs
// more than reading it. A mapping shows the file as it is now, so it is only
// made under a read lease: while the lease is held, another program that
// opens the file for writing or truncates it waits until the lease is given
// up, and no page of the mapping can vanish under a plug-in. Where no lease
// can be had (a file of another owner, a file open for writing, a network
// file system) the caller reads the file as usual.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/stat.h>

namespace tessane {

class CLeasedImage {
public:
    CLeasedImage() = default;
    CLeasedImage(const CLeasedImage&) = delete;
    CLeasedImage& operator=(const CLeasedImage&) = delete;
    ~CLeasedImage() { Release(); }

    // Takes a read lease on fd (an ordinary file open for reading only) and
    // maps the whole file, private and writable: what a plug-in writes into
    // the image stays in this process. Takes over fd when it succeeds (info
    // then describes the file as mapped); leaves it to the caller when not.
    bool Map(int fd, struct stat& info);
    // Whether fd's file lies where a lease keeps it unchanged: a local file
    // system. On a network or user-space file system another machine or
    // program may change the file past a lease held here.
    static bool LeaseHolds(int fd);
    // Unmaps, gives up the lease and closes the file.
    void Release();

    unsigned char* Data() const { return data_; }
    bool Mapped() const { return data_ != nullptr; }

private:
    int fd_ = -1;
    unsigned char* data_ = nullptr;
    size_t length_ = 0;
};

} // namespace tessane
