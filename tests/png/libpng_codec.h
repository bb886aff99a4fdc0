// libpng as a second opinion: small images written with it, and what it reads
// back from a file (texts, pixels, warnings).
#pragma once

#include <string>
#include <vector>

#include "png_fixtures.h"

namespace pngtest {

struct LibpngText {
    std::string keyword;
    std::string text; // UTF-8 for iTXt, Latin-1 bytes for tEXt and zTXt
    int compression;  // PNG_TEXT_COMPRESSION_NONE, _zTXt, PNG_ITXT_COMPRESSION_NONE, _zTXt
    bool afterImage;  // written after IDAT
    friend bool operator==(const LibpngText&, const LibpngText&) = default;
};

// A 3 x 2 RGBA image, 8 bit, with texts, written by libpng.
Bytes WriteWithLibpng(const std::vector<LibpngText>& texts);

struct LibpngRead {
    std::string error; // empty when the whole file was read
    std::vector<std::string> warnings;
    std::vector<LibpngText> texts; // in file order; afterImage tells which side of IDAT
    Bytes pixels;                  // all rows, decoded to 8-bit RGBA
};
LibpngRead ReadWithLibpng(const Bytes& file);

} // namespace pngtest
