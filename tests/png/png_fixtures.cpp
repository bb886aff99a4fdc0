/*
 * Builds PNG files byte by byte for the tests. Chunk frames data with its length, its type and a
 * CRC-32 over type and data, and the builders for IHDR, PLTE, IDAT, IEND, tEXt, zTXt and iTXt all
 * produce their chunk through it. Head gives signature plus a 2 x 2 IHDR and Body gives IDAT plus
 * IEND, so a test builds a file as Join({Head(), chunks..., Body()}). Deflate runs zlib's compress
 * and throws on failure.
 */
#include "png_fixtures.h"

#include <stdexcept>

#include <zlib.h>

namespace pngtest {

namespace {

// Most significant byte first, as PNG stores integers; 13 becomes 00 00 00 0D.
void AppendUint32(Bytes* bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes->push_back(static_cast<unsigned char>(value >> shift));
}

} // namespace

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes FromText(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Deflate(const Bytes& data) {
    // compressBound gives a buffer size compress cannot overrun; compress then sets n to the bytes
    // used, and the buffer is cut to that.
    uLongf n = compressBound(static_cast<uLong>(data.size()));
    Bytes out(n);
    if (compress(out.data(), &n, data.data(), static_cast<uLong>(data.size())) != Z_OK)
        throw std::runtime_error("compress failed");
    out.resize(n);
    return out;
}

Bytes Signature() {
    return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
}

Bytes Chunk(const std::string& type, const Bytes& data) {
    Bytes chunk;
    AppendUint32(&chunk, static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    // Starts after the 4 length bytes, so the CRC covers type and data only.
    uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    AppendUint32(&chunk, static_cast<uint32_t>(crc));
    return chunk;
}

Bytes WithBadCrc(Bytes chunk) {
    // Flipping the lowest bit of the CRC's last byte makes it disagree with the chunk's contents.
    chunk.back() ^= 0x01;
    return chunk;
}

Bytes Ihdr(uint32_t width, uint32_t height, int bitDepth, int colourType) {
    Bytes data;
    AppendUint32(&data, width);
    AppendUint32(&data, height);
    data.push_back(static_cast<unsigned char>(bitDepth));
    data.push_back(static_cast<unsigned char>(colourType));
    data.insert(data.end(), {0, 0, 0}); // deflate, adaptive filtering, not interlaced
    return Chunk("IHDR", data);
}

Bytes Plte() {
    return Chunk("PLTE", {0, 0, 0, 255, 255, 255});
}

Bytes Idat() {
    // each row: filter type 0, then two RGB pixels
    return Chunk("IDAT", Deflate({0, 255, 0, 0, 0, 255, 0, //
                                  0, 0, 0, 255, 255, 255, 255}));
}

Bytes Iend() {
    return Chunk("IEND", {});
}

Bytes Text(const std::string& keyword, const std::string& text) {
    return Chunk("tEXt", Join({FromText(keyword), {0}, FromText(text)}));
}

Bytes Ztxt(const std::string& keyword, const std::string& text) {
    return Chunk("zTXt", Join({FromText(keyword), {0, 0}, Deflate(FromText(text))})); // zero byte, method 0
}

// Writes keyword, a zero byte, the compression flag, method 0, language, a zero byte, translated
// keyword, a zero byte, then the text, deflated when compressed is true.
Bytes Itxt(const std::string& keyword, const std::string& text, bool compressed, const std::string& language,
           const std::string& translatedKeyword) {
    Bytes body = compressed ? Deflate(FromText(text)) : FromText(text);
    return Chunk("iTXt", Join({FromText(keyword),
                               {0, static_cast<unsigned char>(compressed ? 1 : 0), 0},
                               FromText(language),
                               {0},
                               FromText(translatedKeyword),
                               {0},
                               body}));
}

Bytes Head() {
    return Join({Signature(), Ihdr(2, 2)});
}

Bytes Body() {
    return Join({Idat(), Iend()});
}

} // namespace pngtest
