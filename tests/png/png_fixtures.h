// Small PNG files built chunk by chunk, for the png plug-in's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace pngtest {

using Bytes = std::vector<unsigned char>;

// The pieces of a file, concatenated in order.
Bytes Join(std::initializer_list<Bytes> parts);
Bytes FromText(const std::string& text);
// zlib's compress at its default level.
Bytes Deflate(const Bytes& data);

Bytes Signature();
// A chunk: length, type, data and the CRC of type and data.
Bytes Chunk(const std::string& type, const Bytes& data);
// chunk with its CRC's last byte flipped.
Bytes WithBadCrc(Bytes chunk);

Bytes Ihdr(uint32_t width, uint32_t height, int bitDepth = 8, int colourType = 2);
Bytes Plte(); // two entries, for palette images
Bytes Idat(); // the pixels of a 2 x 2 RGB image, 8 bit, compressed
Bytes Iend();

// Text chunks. keyword and text are stored as given.
Bytes Text(const std::string& keyword, const std::string& text);
Bytes Ztxt(const std::string& keyword, const std::string& text);
Bytes Itxt(const std::string& keyword, const std::string& text, bool compressed,
           const std::string& language = "", const std::string& translatedKeyword = "");

// A complete 2 x 2 RGB image is Head(), then any text chunks, then Body().
Bytes Head(); // signature and IHDR: 33 bytes
Bytes Body(); // IDAT and IEND
inline Bytes TinyPng() {
    return Join({Head(), Body()});
}

} // namespace pngtest
