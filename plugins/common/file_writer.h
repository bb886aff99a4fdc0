// Writes a plug-in's output file: created or emptied, written in full, closed.
#pragma once

#include <cstddef>
#include <sys/types.h>
#include <sys/uio.h>

class CFileWriter {
public:
    CFileWriter() = default;
    ~CFileWriter(); // closes the file if still open
    CFileWriter(const CFileWriter&) = delete;
    CFileWriter& operator=(const CFileWriter&) = delete;

    // Creates fileName for writing, replacing any file of that name.
    bool Create(const char* fileName);
    // Writes all n bytes; false on any failure (the file stays open). Small
    // pieces are gathered and go to the file with the next large one or at
    // Close, so that a file made of a few pieces costs one system call.
    bool Write(const void* data, size_t n);
    // Writes what is gathered, then closes; false when either fails.
    bool Close();

    // One call to the system writes at most this much: measured on a large
    // photo, a single write of a hundred megabytes now and then took ten
    // times as long as the same bytes written a megabyte at a time, which
    // was never slower.
    static constexpr size_t kLargestCall = size_t{1} << 20;

private:
    // Writes the gathered bytes, then n bytes of data, in as few calls as the
    // system takes.
    bool WriteThrough(const void* data, size_t n);
    // One call to writev with the first count (at most two) of pieces, cut
    // to kLargestCall bytes in all.
    ssize_t WriteSome(const iovec* pieces, int count);

    static constexpr size_t kGatherSize = 16 * 1024;
    int fd = -1;
    size_t gathered = 0;
    unsigned char gather[kGatherSize];
};
