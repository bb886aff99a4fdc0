#include "image_fetch.h"

#include <algorithm>
#include <new>
#include <utility>

#include "cpi.h"
#include "input_file.h"

namespace tessane {

namespace {

// Buffers for small files are made this large, so that one fits the next file too.
constexpr size_t kSmallestBuffer = size_t{64} << 10;

} // namespace

TFetchedImage FetchImage(const std::string& path, size_t largest, std::unique_ptr<unsigned char[]> buffer,
                         size_t capacity) {
    TFetchedImage image;
    image.fetched = true;
    image.code = CPI_ERR_FILEIO;
    image.data = std::move(buffer);
    image.capacity = image.data ? capacity : 0;
    // Opened without waiting (a pipe) and checked before any read, as the
    // host opens a file.
    InputFile file;
    if (!file.Open(path))
        return image;
    const int64_t length = file.Size();
    if (length < 0 || static_cast<uint64_t>(length) > largest) {
        image.fetched = false;
        return image;
    }
    const size_t needed = static_cast<size_t>(length) + 1;
    if (image.capacity < needed) {
        const size_t wanted = std::max(needed, kSmallestBuffer);
        image.data.reset(new (std::nothrow) unsigned char[wanted]);
        image.capacity = image.data ? wanted : 0;
        if (image.data == nullptr) {
            image.code = CPI_ERR_MEMORY;
            return image;
        }
    }
    if (file.ReadAll(image.data.get(), static_cast<size_t>(length)) != length)
        return image; // a read error, or the file shrank or grew meanwhile
    image.size = static_cast<int32_t>(length);
    image.code = CPI_OK;
    return image;
}

} // namespace tessane
