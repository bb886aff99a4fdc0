/*
 * Decodes comment bytes into UTF-8, makes text fit for a terminal, and encodes UTF-8 back into
 * code page 932, using iconv for both conversions. Utf8SequenceLength is the shared rule.
 * IsValidUtf8 walks bytes with it, AppendVisibleLine uses it to tell printable sequences from
 * stray bytes, and Utf8ToShiftJis uses it to cut text into characters. AppendVisibleText decodes
 * only when the bytes are not valid UTF-8, then splits the text into lines and hands each line to
 * AppendVisibleLine.
 */
#include "comment_text.h"

#include <cerrno>
#include <cstdio>
#include <iconv.h>

namespace tessane::cli {

namespace {

// Converts all of bytes from Windows code page 932; false when any byte
// sequence is not valid in it.
bool ShiftJisToUtf8(const std::string& bytes, std::string& out) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // iconv wants a writable input pointer, so the conversion works on a copy.
    std::string input = bytes;
    char* in = input.data();
    size_t inLeft = input.size();
    std::string result;
    char buffer[1024];
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        result.append(buffer, static_cast<size_t>(outPtr - buffer));
        // E2BIG only means the buffer is full; its output was already appended, so the loop goes
        // round again with an empty buffer. Any other error, such as an invalid sequence or one
        // cut off at the end, fails the whole conversion.
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    if (ok)
        out = std::move(result);
    return ok;
}


std::string HexEscape(const char* format, unsigned value) {
    // Eight bytes hold the longest form, a backslash, "u" and four digits, with its terminating
    // zero.
    char text[8];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The length of the UTF-8 sequence at bytes[i], or 0 when none starts there
// (a stray or missing continuation byte, an overlong form, a surrogate, or a
// code point past U+10FFFF).
size_t Utf8SequenceLength(std::string_view bytes, size_t i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80)
        return 1;
    size_t extra = 0;
    unsigned min = 0;
    unsigned code = 0;
    // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and leads above 0xF4 only code
    // points past U+10FFFF, so they fall to the final else and are rejected.
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1, min = 0x80, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2, min = 0x800, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3, min = 0x10000, code = c & 0x07;
    } else {
        return 0;
    }
    // This also catches a sequence cut off by the end of the text.
    if (extra > bytes.size() - i - 1)
        return 0;
    for (size_t k = 1; k <= extra; ++k) {
        const auto cc = static_cast<unsigned char>(bytes[i + k]);
        if ((cc & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (cc & 0x3F);
    }
    // Example: E0 80 80 decodes to 0, below the three-byte minimum 0x800, so it is overlong and
    // rejected; C3 A9 gives 0xE9, at least 0x80, so the length is 2.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return extra + 1;
}

// Printable ASCII, shown as it is.
bool IsPlainAscii(unsigned char c) {
    return (c >= 0x20 && c < 0x7F) || c == '\t';
}

} // namespace

bool IsValidUtf8(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = Utf8SequenceLength(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

CommentText CommentAsUtf8(const std::string& bytes) {
    if (IsValidUtf8(bytes))
        return {bytes, "UTF-8"};
    std::string text;
    if (ShiftJisToUtf8(bytes, text))
        return {text, "Shift_JIS"};
    return {bytes, ""};
}

void AppendVisibleLine(std::string_view utf8, std::string& out) {
    for (size_t i = 0; i < utf8.size();) {
        // Runs of printable ASCII, most of any text, go over in one piece.
        size_t plain = i;
        while (plain < utf8.size() && IsPlainAscii(static_cast<unsigned char>(utf8[plain])))
            ++plain;
        if (plain > i) {
            out.append(utf8, i, plain - i);
            i = plain;
            continue;
        }
        const auto c = static_cast<unsigned char>(utf8[i]);
        const size_t length = Utf8SequenceLength(utf8, i);
        // Checked first because an ASCII byte always has length 1, so control bytes fall through
        // to the next branch. A bad lead or a cut-off sequence gets only its own byte escaped, and
        // the scan moves on by one.
        if (length == 0) {
            out += HexEscape("\\x%02x", c); // not UTF-8: the byte's value
            ++i;
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            out += HexEscape("\\x%02x", c);
            ++i;
        } else if (c == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            out += HexEscape("\\u%04x", static_cast<unsigned char>(utf8[i + 1])); // C1: U+0080 .. U+009F
            i += 2;
        } else {
            out.append(utf8, i, length);
            i += length;
        }
    }
}

std::string VisibleLine(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    AppendVisibleLine(utf8, out);
    return out;
}

void AppendVisibleText(const std::string& bytes, std::string& out) {
    // Valid UTF-8, the common case, is shown from the bytes themselves.
    std::string decoded;
    std::string_view text = bytes;
    if (!IsValidUtf8(bytes)) {
        decoded = CommentAsUtf8(bytes).utf8;
        text = decoded;
    }
    size_t start = 0;
    // Using <= lets a text ending in "\n" end with an empty last line, so the break is kept. Empty
    // input gives one empty line and appends nothing.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        size_t lineEnd = end;
        // A CR is dropped only before an LF; a lone CR stays in the line and is escaped as \x0d.
        if (end < text.size() && lineEnd > start && text[lineEnd - 1] == '\r')
            --lineEnd; // CR LF is one line break
        AppendVisibleLine(text.substr(start, lineEnd - start), out);
        if (end < text.size())
            out += '\n';
        start = end + 1;
    }
}

std::string VisibleText(const std::string& bytes) {
    std::string out;
    AppendVisibleText(bytes, out);
    return out;
}

bool Utf8ToShiftJis(const std::string& utf8, std::string& out, std::string& unencodable) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        unencodable = "(no Shift-JIS converter)";
        return false;
    }
    std::string result;
    bool ok = true;
    for (size_t i = 0; i < utf8.size();) {
        const size_t length = Utf8SequenceLength(utf8, i);
        if (length == 0) {
            unencodable = HexEscape("\\x%02x", static_cast<unsigned char>(utf8[i]));
            ok = false;
            break;
        }
        // One character at a time, so that the one that fails can be named.
        std::string character = utf8.substr(i, length);
        char* in = character.data();
        size_t inLeft = character.size();
        char buffer[8];
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // inLeft must reach zero: a character that is only partly consumed counts as having no
        // Shift-JIS form.
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
            unencodable = character;
            ok = false;
            break;
        }
        result.append(buffer, static_cast<size_t>(outPtr - buffer));
        i += length;
    }
    iconv_close(cd);
    // On failure out is left as it was.
    if (ok)
        out = std::move(result);
    return ok;
}

} // namespace tessane::cli
