// Reads a whole file as the host reads one, into a buffer that the caller
// keeps from file to file: a run over thousands of small files then
// allocates no memory per file, and reads on more than one thread at once
// (each with a buffer of its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tessane {

// What became of one file.
struct TFetchedImage {
    // False: the file was not read (it is larger than a fetched image may
    // be); the host reads it itself.
    bool fetched = false;
    // CPI_OK, CPI_ERR_FILEIO (no ordinary file, unreadable, or its length
    // changed while read; a directory, device or pipe is refused without
    // being read, and a pipe's opening never waits) or CPI_ERR_MEMORY.
    int32_t code = 0;
    std::unique_ptr<unsigned char[]> data; // at least size + 1 bytes
    int32_t size = 0;
    size_t capacity = 0; // of data
};

// Reads the whole of the ordinary file at path into a buffer of at least its
// size plus one byte: into buffer when its capacity is enough, else into a
// new one. Refuses a directory, device or pipe without reading it, and a
// file larger than largest (fetched stays false then). The buffer comes back
// in the image, also when unused.
TFetchedImage FetchImage(const std::string& path, size_t largest,
                         std::unique_ptr<unsigned char[]> buffer = nullptr, size_t capacity = 0);

} // namespace tessane
