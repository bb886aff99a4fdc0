// Text chunks: the text a tEXt, zTXt or iTXt chunk carries, and the head of
// the chunk that carries a new comment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pngtext {

// Chunk types as their four bytes read big-endian.
constexpr uint32_t TypeCode(const char (&name)[5]) {
    return static_cast<uint32_t>(static_cast<unsigned char>(name[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(name[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(name[2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(name[3]));
}
constexpr uint32_t kText = TypeCode("tEXt");
constexpr uint32_t kZtxt = TypeCode("zTXt");
constexpr uint32_t kItxt = TypeCode("iTXt");

// The keyword of the text chunk that holds the comment, as a new chunk spells it.
inline constexpr char kCommentKeyword[] = "Comment";

// The most bytes one compressed text may inflate to; a text that would be
// longer is refused, so a small chunk cannot make us allocate without end.
constexpr size_t kMaxInflatedText = size_t{1} << 20;

// The largest data length a chunk may declare.
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;

enum class TextStatus {
    kOk,
    kUnreadable, // malformed fields, broken or over-long compressed text
    kNoMemory,
};

// Whether data[0, n) begins with keyword, in any letter case, followed by its
// zero byte. Some writers store the comment under "comment".
bool HasKeyword(const unsigned char* data, size_t n, const char* keyword);

// The text of a text chunk of the given type whose data is data[0, n): for
// tEXt the bytes after the keyword, for zTXt and iTXt the (inflated) text
// bytes, without the language tag and translated keyword of iTXt. budget is
// what inflating may still produce during this pass; it is lowered by what
// was produced, refused texts included.
TextStatus ReadChunkText(uint32_t type, const unsigned char* data, size_t n, size_t* budget,
                         std::vector<unsigned char>* text);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const unsigned char* text, size_t n);

// The bytes of a new comment chunk in front of its text: length, type and the
// fields before the text. Plain ASCII goes into tEXt; valid UTF-8 with other
// characters into an uncompressed iTXt with empty language tag and translated
// keyword; anything else into tEXt as given. Empty when a chunk holding n text
// bytes would be longer than a chunk may be.
std::vector<unsigned char> CommentChunkHead(const unsigned char* text, size_t n);

} // namespace pngtext
