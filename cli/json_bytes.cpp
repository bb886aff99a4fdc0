/*
 * Turns byte strings into JSON values: text fields hold the raw bytes and depend on the replace
 * error handler at dump time, which DumpJson uses, while base64 fields keep the exact bytes for
 * input that is not UTF-8.
 */
#include "json_bytes.h"

#include <cstring>

#include "comment_text.h"

namespace tessane::cli {

namespace {

constexpr const char* kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

// Packs each three bytes into 24 bits and emits four 6-bit indices; one or two leftover bytes are
// zero-filled and padded with '=', so the single byte 0x4D gives indices 19 and 16, "TQ==". The
// reserve is the exact output length.
std::string EncodeBase64(const std::string& bytes) {
    const char* alphabet = kBase64Alphabet;
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {alphabet[n >> 18], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63], alphabet[n & 63]};
    }
    if (const size_t rest = bytes.size() - i; rest != 0) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += {alphabet[n >> 18], alphabet[(n >> 12) & 63], rest == 2 ? alphabet[(n >> 6) & 63] : '=', '='};
    }
    return out;
}

bool DecodeBase64(const std::string& text, std::string& bytes) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    size_t padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        // The zero byte is excluded because strchr would match the alphabet's terminator.
        const char* found = c != '\0' ? std::strchr(kBase64Alphabet, c) : nullptr;
        if (found == nullptr || padding != 0)
            return false; // not base64, or data after the padding
        buffer = (buffer << 6 | static_cast<unsigned>(found - kBase64Alphabet)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    // A byte leaves once 8 bits are held, so 2 or 3 trailing characters leave 4 or 2 bits over; 6
    // means a lone character that makes no byte. Any false return leaves bytes untouched.
    if (padding > 2 || bits >= 6)
        return false;
    bytes = std::move(out);
    return true;
}

void PutBytes(nlohmann::json& object, const std::string& key, const std::string& bytes) {
    object[key] = bytes;
    if (!IsValidUtf8(bytes))
        object[key + "Base64"] = EncodeBase64(bytes);
}

void PutComment(nlohmann::json& object, const std::string& bytes, bool hasComment) {
    const CommentText text = CommentAsUtf8(bytes);
    object["comment"] = hasComment ? nlohmann::json(ShownComment(bytes)) : nlohmann::json(nullptr);
    object["hasComment"] = hasComment;
    object["commentEncoding"] = text.encoding.empty() ? "unknown" : text.encoding;
    object["commentBase64"] = EncodeBase64(bytes);
}

std::string ShownComment(const std::string& bytes) {
    const std::string text = CommentAsUtf8(bytes).utf8;
    if (IsValidUtf8(text))
        return text;
    // Dumping with the replace handler swaps each bad sequence for U+FFFD, and parsing that dump
    // back yields the repaired text as a plain string.
    const std::string dumped =
        nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(dumped).get<std::string>();
}

std::string DumpJson(const nlohmann::json& value) {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

} // namespace tessane::cli
