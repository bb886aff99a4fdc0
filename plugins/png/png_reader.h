// The reader over one PNG file image: one pass over the chunks from IHDR to
// IEND that finds the comment (the last readable text chunk whose keyword is
// "Comment", in any letter case) and the header's facts. The pass ends with IEND: bytes after it
// are not the image and are never read.
#pragma once

#include <cstdint>
#include <vector>

#include "comment_reader.h"

class CPngReader : public CCommentReader {
public:
    // Results of CheckSignature and Scan.
    static constexpr int32_t kNotHandled = 0;
    static constexpr int32_t kPng = 1;
    static constexpr int32_t kNoMemory = -1; // Scan only

    // The signature and the IHDR chunk's length and type: the bytes the probe reads.
    static constexpr int32_t kMinimumSize = 16;
    // Where the chunk after IHDR begins (signature 8, IHDR 12 + 13), and so
    // where a new comment chunk goes.
    static constexpr int32_t kHeaderEnd = 33;

    CPngReader(const unsigned char* image, int32_t size);

    // kPng or kNotHandled from the first 16 bytes alone; changes nothing.
    int32_t CheckSignature() const;
    // CheckSignature and, when handled and the IHDR chunk is whole, the walk.
    // Call at most once.
    int32_t Scan();

    int32_t BitDepth() const { return bitDepth; }
    int32_t ColourType() const { return colourType; }
    // Where the comment chunk begins, or kHeaderEnd when there is none.
    int32_t CommentPos() const { return commentPos; }
    // Bytes of the comment chunk (length, type, data and CRC); 0 when none.
    int32_t CommentBlockLength() const { return commentBlockLength; }

private:
    struct Chunk {
        int32_t pos;    // where its length field lies
        int32_t length; // bytes of data
        uint32_t type;  // the four type bytes, big-endian
        int32_t Data() const { return pos + 8; }
        int32_t End() const { return pos + 12 + length; }
    };

    bool ChunkAt(int32_t pos, Chunk* chunk) const;
    void ReadHeader();
    bool IsCommentCandidate(const Chunk& chunk) const;
    bool CrcMatches(const Chunk& chunk) const;
    bool TakeLastReadableComment(const std::vector<Chunk>& candidates);
    uint32_t Uint32At(int32_t offset) const;

    int32_t commentPos = kHeaderEnd;
    int32_t commentBlockLength = 0;
    int32_t bitDepth = 0;
    int32_t colourType = 0;
};
