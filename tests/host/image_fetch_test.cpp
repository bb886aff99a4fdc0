// Reading a whole file as the host reads one: every kind of name a user can
// give comes back whole or refused, none of them blocks, and the caller's
// buffer is used again when it is large enough.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "cpi.h"
#include "host_test_support.h"
#include "image_fetch.h"

namespace {

using hosttest::TempDir;
using hosttest::WriteFile;
using tessane::FetchImage;
using tessane::TFetchedImage;

std::string Bytes(const TFetchedImage& image) {
    return std::string(reinterpret_cast<const char*>(image.data.get()), static_cast<size_t>(image.size));
}

TEST(FetchImage, EveryKindOfFileIsReadWholeOrRefusedWithoutBlocking) {
    TempDir dir;
    WriteFile(dir / "small", "image bytes");
    WriteFile(dir / "empty", "");
    WriteFile(dir / "large", std::string(5000, 'L'));
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string path;
        bool fetched;
        int32_t code;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {dir / "small", true, CPI_OK, "image bytes"},    {dir / "empty", true, CPI_OK, ""},
        {dir / "large", false, CPI_ERR_FILEIO, ""}, // beyond the largest asked for: left to the host
        {dir / "missing", true, CPI_ERR_FILEIO, ""},     {dir / "pipe", true, CPI_ERR_FILEIO, ""},
        {dir.Path().string(), true, CPI_ERR_FILEIO, ""}, {"/dev/zero", true, CPI_ERR_FILEIO, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const TFetchedImage image = FetchImage(c.path, 4096);
        EXPECT_EQ(image.fetched, c.fetched);
        if (!c.fetched)
            continue;
        EXPECT_EQ(image.code, c.code);
        if (c.code == CPI_OK) {
            EXPECT_EQ(Bytes(image), c.bytes);
            EXPECT_GT(image.capacity, static_cast<size_t>(image.size))
                << "room for the byte that tells growth";
        }
    }
}

TEST(FetchImage, AGivenBufferIsUsedWhenLargeEnoughAndReplacedWhenNot) {
    TempDir dir;
    WriteFile(dir / "a", std::string(100, 'a'));
    WriteFile(dir / "b", std::string(300, 'b'));
    TFetchedImage first = FetchImage(dir / "a", 1 << 20, std::make_unique<unsigned char[]>(101), 101);
    ASSERT_EQ(first.code, CPI_OK);
    EXPECT_EQ(first.capacity, 101u) << "exactly size + 1 is enough";
    unsigned char* const kept = first.data.get();
    TFetchedImage again = FetchImage(dir / "a", 1 << 20, std::move(first.data), first.capacity);
    EXPECT_EQ(again.data.get(), kept);
    EXPECT_EQ(Bytes(again), std::string(100, 'a'));
    TFetchedImage larger = FetchImage(dir / "b", 1 << 20, std::move(again.data), again.capacity);
    ASSERT_EQ(larger.code, CPI_OK);
    EXPECT_GE(larger.capacity, 301u);
    EXPECT_EQ(Bytes(larger), std::string(300, 'b'));
    // A refused file hands the buffer back unused.
    TFetchedImage refused = FetchImage(dir / "missing", 1 << 20, std::move(larger.data), larger.capacity);
    EXPECT_EQ(refused.code, CPI_ERR_FILEIO);
    EXPECT_NE(refused.data, nullptr);
}

} // namespace
