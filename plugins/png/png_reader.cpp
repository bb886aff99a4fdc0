#include "png_reader.h"

#include <cstring>
#include <new>

#include <zlib.h>

#include "png_text.h"

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// The IHDR chunk's length field and type, right after the signature.
constexpr unsigned char kHeaderChunk[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
constexpr uint32_t kEnd = pngtext::TypeCode("IEND");

// Length field and type in front of a chunk's data, CRC after it.
constexpr int32_t kChunkHeadBytes = 8;
constexpr int32_t kChunkFrameBytes = 12;
// IHDR data: width 4, height 4, bit depth 1, colour type 1, ...
constexpr int32_t kHeaderData = 16;

// What all the text chunks of one pass may inflate to together, however many
// broken or oversized ones come before a readable one.
constexpr size_t kInflateBudget = 8 * pngtext::kMaxInflatedText;

bool IsLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Width and height above this are not PNG's; they are reported as 0.
int32_t Dimension(uint32_t value) {
    return value > pngtext::kMaxChunkLength ? 0 : static_cast<int32_t>(value);
}

} // namespace

CPngReader::CPngReader(const unsigned char* image, int32_t size)
    : CCommentReader(image, image == nullptr ? 0 : size) {}

int32_t CPngReader::CheckSignature() const {
    if (size < kMinimumSize)
        return kNotHandled;
    if (std::memcmp(image, kSignature, sizeof kSignature) != 0 ||
        std::memcmp(image + sizeof kSignature, kHeaderChunk, sizeof kHeaderChunk) != 0)
        return kNotHandled;
    return kPng;
}

int32_t CPngReader::Scan() {
    // Without the whole IHDR chunk there is neither a pixel size nor a sound
    // place for a comment chunk.
    if (CheckSignature() == kNotHandled || size < kHeaderEnd)
        return kNotHandled;
    ReadHeader();
    try {
        std::vector<Chunk> candidates;
        Chunk chunk;
        for (int32_t pos = kHeaderEnd; ChunkAt(pos, &chunk) && chunk.type != kEnd; pos = chunk.End()) {
            if (IsCommentCandidate(chunk))
                candidates.push_back(chunk);
        }
        return TakeLastReadableComment(candidates) ? kPng : kNoMemory;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
}

// The whole chunk at pos, or false when there is none: the image ends before
// the chunk does, the length is above PNG's limit, or the type is not four
// letters (the bytes are not chunks, and the walk stops there).
bool CPngReader::ChunkAt(int32_t pos, Chunk* chunk) const {
    if (kChunkFrameBytes > size || pos > size - kChunkFrameBytes)
        return false;
    uint32_t length = Uint32At(pos);
    if (length > static_cast<uint32_t>(size - pos - kChunkFrameBytes))
        return false;
    for (int32_t i = 4; i < kChunkHeadBytes; ++i)
        if (!IsLetter(image[pos + i]))
            return false;
    *chunk = Chunk{pos, static_cast<int32_t>(length), Uint32At(pos + 4)};
    return true;
}

// Pixel size, bit depth and colour type from the IHDR chunk, which the caller
// has checked is whole. Its CRC is not checked: these facts are only shown.
void CPngReader::ReadHeader() {
    width = Dimension(Uint32At(kHeaderData));
    height = Dimension(Uint32At(kHeaderData + 4));
    bitDepth = image[kHeaderData + 8];
    colourType = image[kHeaderData + 9];
}

// A text chunk with the keyword "Comment" (in any letter case) and a matching CRC. One whose CRC
// does not match is not the comment; it stays in the file as it is.
bool CPngReader::IsCommentCandidate(const Chunk& chunk) const {
    if (chunk.type != pngtext::kText && chunk.type != pngtext::kZtxt && chunk.type != pngtext::kItxt)
        return false;
    return pngtext::HasKeyword(image + chunk.Data(), static_cast<size_t>(chunk.length),
                               pngtext::kCommentKeyword) &&
           CrcMatches(chunk);
}

bool CPngReader::CrcMatches(const Chunk& chunk) const {
    uLong crc = crc32_z(0, image + chunk.pos + 4, static_cast<size_t>(chunk.length) + 4); // type and data
    return crc == Uint32At(chunk.Data() + chunk.length);
}

// Records the text of the last candidate that can be read. A candidate whose
// fields are malformed or whose compressed text is broken or too long is
// passed over like one with a wrong CRC. False when memory runs out.
bool CPngReader::TakeLastReadableComment(const std::vector<Chunk>& candidates) {
    size_t budget = kInflateBudget;
    std::vector<unsigned char> text;
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        auto status = pngtext::ReadChunkText(it->type, image + it->Data(), static_cast<size_t>(it->length),
                                             &budget, &text);
        if (status == pngtext::TextStatus::kNoMemory)
            return false;
        if (status != pngtext::TextStatus::kOk)
            continue;
        unsigned char* comment = NewComment(static_cast<int32_t>(text.size()));
        if (comment == nullptr)
            return false;
        if (!text.empty())
            std::memcpy(comment, text.data(), text.size());
        commentPos = it->pos;
        commentBlockLength = it->End() - it->pos;
        return true;
    }
    return true;
}

// The big-endian 32-bit value at offset; the caller has checked all four bytes.
uint32_t CPngReader::Uint32At(int32_t offset) const {
    return static_cast<uint32_t>(image[offset]) << 24 | static_cast<uint32_t>(image[offset + 1]) << 16 |
           static_cast<uint32_t>(image[offset + 2]) << 8 | static_cast<uint32_t>(image[offset + 3]);
}
