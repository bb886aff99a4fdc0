// The marker search against its definition, byte by byte, on buffers where
// 0xFF, 0x00 and marker bytes are common, at every length and offset the wide
// steps and their remainders can meet.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "marker_search.h"

namespace {

const unsigned char* Reference(const unsigned char* begin, const unsigned char* end) {
    for (const unsigned char* p = begin; p < end; ++p) {
        if (*p == 0xFF && (p + 1 == end || p[1] != 0x00))
            return p;
    }
    return end;
}

TEST(MarkerSearch, AgreesWithItsDefinitionEverywhere) {
    std::mt19937 random(7);
    const unsigned char alphabet[] = {0xFF, 0x00, 0xD9, 0xD0, 0x12};
    for (int density : {2, 8, 64, 400}) {
        for (size_t length = 0; length <= 200; ++length) {
            // Exactly length bytes, so that a read past the end is caught by
            // the sanitizers.
            std::vector<unsigned char> bytes(length);
            for (unsigned char& b : bytes) {
                const unsigned pick = random() % static_cast<unsigned>(density);
                b = pick < 5 ? alphabet[pick] : static_cast<unsigned char>(random() % 0xFF);
            }
            const unsigned char* end = bytes.data() + length;
            for (size_t start = 0; start <= length && start < 70; ++start) {
                const unsigned char* begin = bytes.data() + start;
                ASSERT_EQ(FindMarkerCandidate(begin, end) - bytes.data(), Reference(begin, end) - bytes.data())
                    << "length " << length << ", start " << start << ", density " << density;
            }
        }
    }
}

TEST(MarkerSearch, PassesStuffedPairsAndStopsAtTheRest) {
    struct Case {
        std::vector<unsigned char> bytes;
        ptrdiff_t found;
    };
    std::vector<unsigned char> longRun(300, 0x11);
    for (size_t i = 0; i + 1 < longRun.size(); i += 7) {
        longRun[i] = 0xFF;
        longRun[i + 1] = 0x00;
    }
    std::vector<unsigned char> runThenEoi = longRun;
    runThenEoi.push_back(0xFF);
    runThenEoi.push_back(0xD9);
    const Case cases[] = {
        {{}, 0},
        {{0xFF}, 0},                    // a last byte of 0xFF
        {{0x12, 0xFF, 0x00}, 3},        // only a stuffed pair
        {{0xFF, 0x00, 0xFF, 0xD0}, 2},  // a restart marker
        {{0xFF, 0xFF, 0x00}, 0},        // a fill byte before a stuffed pair
        {longRun, 300},
        {runThenEoi, 300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindMarkerCandidate(c.bytes.data(), c.bytes.data() + c.bytes.size()) - c.bytes.data(), c.found);
}

} // namespace
