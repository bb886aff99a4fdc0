#include "png_text.h"

#include <algorithm>
#include <cstring>

#include "png_inflate.h"

namespace pngtext {

namespace {

// iTXt compression flag values, and the one compression method PNG defines.
constexpr unsigned char kUncompressed = 0;
constexpr unsigned char kCompressed = 1;
constexpr unsigned char kDeflate = 0;

// Just past the first zero byte in [p, end), or null when there is none.
const unsigned char* AfterZero(const unsigned char* p, const unsigned char* end) {
    const void* zero = std::memchr(p, 0, static_cast<size_t>(end - p));
    return zero == nullptr ? nullptr : static_cast<const unsigned char*>(zero) + 1;
}

TextStatus InflateText(const unsigned char* p, const unsigned char* end, size_t* budget,
                       std::vector<unsigned char>* text) {
    size_t cap = std::min(kMaxInflatedText, *budget);
    InflateStatus status = Inflate(p, static_cast<size_t>(end - p), cap, text);
    *budget -= std::min(*budget, text->size());
    if (status == InflateStatus::kNoMemory)
        return TextStatus::kNoMemory;
    return status == InflateStatus::kOk ? TextStatus::kOk : TextStatus::kUnreadable;
}

// zTXt after the keyword: compression method, compressed text.
TextStatus ReadCompressedText(const unsigned char* p, const unsigned char* end, size_t* budget,
                              std::vector<unsigned char>* text) {
    if (p == end || *p != kDeflate)
        return TextStatus::kUnreadable;
    return InflateText(p + 1, end, budget, text);
}

// iTXt after the keyword: compression flag and method, language tag and its
// zero byte, translated keyword and its zero byte, the text.
TextStatus ReadInternationalText(const unsigned char* p, const unsigned char* end, size_t* budget,
                                 std::vector<unsigned char>* text) {
    if (end - p < 2)
        return TextStatus::kUnreadable;
    unsigned char flag = p[0];
    unsigned char method = p[1];
    if (flag != kUncompressed && (flag != kCompressed || method != kDeflate))
        return TextStatus::kUnreadable;
    const unsigned char* translated = AfterZero(p + 2, end);
    const unsigned char* start = translated == nullptr ? nullptr : AfterZero(translated, end);
    if (start == nullptr)
        return TextStatus::kUnreadable;
    if (flag == kCompressed)
        return InflateText(start, end, budget, text);
    text->assign(start, end);
    return TextStatus::kOk;
}

void AppendUint32(std::vector<unsigned char>* bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes->push_back(static_cast<unsigned char>(value >> shift));
}

unsigned char AsciiLower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool IsAscii(const unsigned char* text, size_t n) {
    return std::all_of(text, text + n, [](unsigned char c) { return c < 0x80; });
}

// The length of the UTF-8 sequence at text[0, n), or 0 when it is not one.
size_t SequenceLength(const unsigned char* text, size_t n) {
    unsigned char lead = text[0];
    if (lead < 0x80)
        return 1;
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || lead == 0xC0 || lead == 0xC1 || length > n)
        return 0;
    for (size_t i = 1; i < length; ++i)
        if ((text[i] & 0xC0) != 0x80)
            return 0;
    // The second byte's range rules out overlong forms, surrogates and code
    // points above U+10FFFF.
    unsigned char second = text[1];
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

} // namespace

bool HasKeyword(const unsigned char* data, size_t n, const char* keyword) {
    size_t length = std::strlen(keyword);
    if (n <= length || data[length] != 0)
        return false;
    return std::equal(keyword, keyword + length, data, [](char k, unsigned char d) {
        return AsciiLower(static_cast<unsigned char>(k)) == AsciiLower(d);
    });
}

TextStatus ReadChunkText(uint32_t type, const unsigned char* data, size_t n, size_t* budget,
                         std::vector<unsigned char>* text) {
    text->clear();
    const unsigned char* end = data + n;
    const unsigned char* p = AfterZero(data, end);
    if (p == nullptr)
        return TextStatus::kUnreadable;
    switch (type) {
    case kText:
        text->assign(p, end);
        return TextStatus::kOk;
    case kZtxt:
        return ReadCompressedText(p, end, budget, text);
    case kItxt:
        return ReadInternationalText(p, end, budget, text);
    default:
        return TextStatus::kUnreadable;
    }
}

bool IsValidUtf8(const unsigned char* text, size_t n) {
    size_t pos = 0;
    while (pos < n) {
        size_t length = SequenceLength(text + pos, n - pos);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

std::vector<unsigned char> CommentChunkHead(const unsigned char* text, size_t n) {
    bool international = !IsAscii(text, n) && IsValidUtf8(text, n);
    // keyword and its zero byte; for iTXt also the compression flag and
    // method and the zero bytes ending the empty language tag and translated keyword
    size_t fields = sizeof kCommentKeyword + (international ? 4 : 0);
    if (n > kMaxChunkLength - fields)
        return {};
    std::vector<unsigned char> head;
    head.reserve(8 + fields);
    AppendUint32(&head, static_cast<uint32_t>(fields + n));
    AppendUint32(&head, international ? kItxt : kText);
    head.insert(head.end(), kCommentKeyword, kCommentKeyword + sizeof kCommentKeyword);
    if (international)
        head.insert(head.end(), {kUncompressed, kDeflate, 0, 0});
    return head;
}

} // namespace pngtext
