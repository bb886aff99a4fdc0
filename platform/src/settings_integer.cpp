// The one rule for reading a settings value as a number, shared by the editor
// and the command-line tool so that both read the same file the same way.
#include "tessane/platform.h"

#include <string_view>

namespace {

constexpr uint64_t kLargestMagnitude = UINT32_MAX;

std::string_view trimBlanks(std::string_view text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

int digitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// All of digits in base; none, another character, or a value beyond
// kLargestMagnitude is no number.
bool parseDigits(std::string_view digits, int base, uint64_t& magnitude) {
    if (digits.empty())
        return false;
    uint64_t value = 0;
    for (char c : digits) {
        const int digit = digitValue(c);
        if (digit >= base)
            return false;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (value > kLargestMagnitude)
            return false;
    }
    magnitude = value;
    return true;
}

} // namespace

extern "C" BOOL TsnParseProfileInt(const char* text, int64_t* value) {
    if (text == nullptr || value == nullptr)
        return FALSE;
    std::string_view rest = trimBlanks(text);
    uint64_t magnitude = 0;
    bool negative = false;
    bool ok = false;
    if (rest.starts_with('$')) {
        ok = parseDigits(rest.substr(1), 16, magnitude);
    } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
        ok = parseDigits(rest.substr(2), 16, magnitude);
    } else {
        // Only a decimal number takes a sign: "-0x0" or "-$1" is no number.
        if (rest.starts_with('-') || rest.starts_with('+')) {
            negative = rest.front() == '-';
            rest.remove_prefix(1);
        }
        ok = parseDigits(rest, 10, magnitude);
    }
    if (!ok)
        return FALSE;
    const auto number = static_cast<int64_t>(magnitude);
    *value = negative ? -number : number;
    return TRUE;
}
