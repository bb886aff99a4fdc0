// The settings-integer rule the editor and the command-line tool share.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tessane/platform.h"

namespace {

// One case: the text, and the value it must parse to, or nullopt when it must be refused; PrintTo
// makes gtest name a failing case by its quoted text.
struct IntegerCase {
    std::string text;
    std::optional<int64_t> value;
    friend void PrintTo(const IntegerCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class SettingsInteger : public testing::TestWithParam<IntegerCase> {};

TEST_P(SettingsInteger, ParsesDecimalAndHexOnly) {
    // The preset 12345 catches a parse that refuses the text but still writes the output.
    int64_t value = 12345;
    const bool ok = TsnParseProfileInt(GetParam().text.c_str(), &value) != FALSE;
    EXPECT_EQ(ok, GetParam().value.has_value());
    EXPECT_EQ(value, GetParam().value.value_or(12345)) << "a refused text leaves the value alone";
}

// Accepted: decimal with one optional sign, hex after "$" or "0x" in either case, and spaces
// around the number. The upper end is 4294967295: "$FFFFFFFF" passes, while "4294967296" and the
// twenty-digit number are refused.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsInteger,
    testing::Values(IntegerCase{"1", 1}, IntegerCase{" 0 ", 0}, IntegerCase{"-3", -3}, IntegerCase{"+7", 7},
                    IntegerCase{"$1F", 31}, IntegerCase{"0x10", 16}, IntegerCase{"0XfF", 255},
                    IntegerCase{"$FFFFFFFF", 4294967295}, IntegerCase{"4294967296", std::nullopt},
                    IntegerCase{"", std::nullopt}, IntegerCase{"yes", std::nullopt},
                    IntegerCase{"12abc", std::nullopt}, IntegerCase{"0x", std::nullopt},
                    IntegerCase{"$", std::nullopt}, IntegerCase{"--1", std::nullopt},
                    IntegerCase{"-", std::nullopt}, IntegerCase{"1 2", std::nullopt},
                    // a sign belongs to decimal numbers only
                    IntegerCase{"-0x0", std::nullopt}, IntegerCase{"-$1", std::nullopt},
                    IntegerCase{"+0x1", std::nullopt}, IntegerCase{"0x-1", std::nullopt},
                    IntegerCase{"99999999999999999999", std::nullopt}));

TEST(SettingsIntegerNull, NullPointersAreNoNumber) {
    int64_t value = 0;
    // Either pointer being null gives FALSE.
    EXPECT_EQ(TsnParseProfileInt(nullptr, &value), FALSE);
    EXPECT_EQ(TsnParseProfileInt("1", nullptr), FALSE);
}

} // namespace
