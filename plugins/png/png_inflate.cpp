#include "png_inflate.h"

#include <algorithm>
#include <climits>
#include <new>

#include <zlib.h>

namespace pngtext {

namespace {

// Output grows by this much at a time, so a small text never costs a
// ceiling-sized buffer.
constexpr size_t kStep = 64 * 1024;

// Ends the zlib stream on every way out, exceptions included.
class Inflater {
public:
    Inflater() { status = inflateInit(&stream); }
    ~Inflater() {
        if (status == Z_OK)
            inflateEnd(&stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    z_stream stream{};
    int status;
};

InflateStatus Run(Inflater& inflater, size_t cap, std::vector<unsigned char>* out) {
    z_stream& z = inflater.stream;
    for (;;) {
        size_t have = out->size();
        if (have > cap)
            return InflateStatus::kTooLarge;
        size_t room = std::min(kStep, cap + 1 - have);
        out->resize(have + room);
        z.next_out = out->data() + have;
        z.avail_out = static_cast<uInt>(room);
        int rc = inflate(&z, Z_NO_FLUSH);
        out->resize(have + room - z.avail_out);
        if (rc == Z_STREAM_END)
            return out->size() > cap ? InflateStatus::kTooLarge : InflateStatus::kOk;
        if (rc == Z_MEM_ERROR)
            return InflateStatus::kNoMemory;
        if (rc != Z_OK) // a data error, or input that ends before the stream does
            return InflateStatus::kBroken;
    }
}

} // namespace

InflateStatus Inflate(const unsigned char* in, size_t n, size_t cap, std::vector<unsigned char>* out) {
    out->clear();
    if (n > UINT_MAX)
        return InflateStatus::kBroken;
    Inflater inflater;
    if (inflater.status == Z_MEM_ERROR)
        return InflateStatus::kNoMemory;
    if (inflater.status != Z_OK)
        return InflateStatus::kBroken;
    inflater.stream.next_in = const_cast<Bytef*>(in); // zlib's input pointer is not const
    inflater.stream.avail_in = static_cast<uInt>(n);
    try {
        return Run(inflater, cap, out);
    } catch (const std::bad_alloc&) {
        out->clear();
        return InflateStatus::kNoMemory;
    }
}

} // namespace pngtext
