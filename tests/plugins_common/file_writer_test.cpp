/*
 * Tests CFileWriter through a writev the test controls: __wrap_writev records the largest request,
 * can fail every call with a chosen errno, or hand the real writev only the first g_mostPerCall
 * bytes to force short writes. Parameterised cases write pieces of given lengths, each filled with
 * the next letter from a to z, and compare the file byte for byte. TearDown resets the three
 * globals and removes the temporary file so no case sees another's settings. The failure test
 * expects the error on Close when bytes were only gathered, and on Write when a large piece goes
 * out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

#include "file_writer.h"

namespace {
size_t g_mostPerCall = 0; // 0: no limit
int g_failWith = 0;       // an errno value to fail every call with
// Measured before any failure or cut, so it reflects what the writer asked for, not what was
// written.
size_t g_largestAsked = 0; // the most bytes one call asked to write
} // namespace

extern "C" {
ssize_t __real_writev(int fd, const iovec* pieces, int count);

// Hands the real call at most g_mostPerCall bytes, as a system may.
ssize_t __wrap_writev(int fd, const iovec* pieces, int count) {
    size_t asked = 0;
    for (int i = 0; i < count; ++i)
        asked += pieces[i].iov_len;
    g_largestAsked = std::max(g_largestAsked, asked);
    if (g_failWith != 0) {
        errno = g_failWith;
        return -1;
    }
    if (g_mostPerCall == 0)
        return __real_writev(fd, pieces, count);
    // With g_mostPerCall 7 and pieces of 5 and 10 bytes, cut holds 5 and 2 bytes; the real call
    // writes at most 7, so the writer sees a short write ending inside the second piece.
    std::vector<iovec> cut;
    size_t room = g_mostPerCall;
    for (int i = 0; i < count && room > 0; ++i) {
        const size_t n = std::min(room, pieces[i].iov_len);
        cut.push_back({pieces[i].iov_base, n});
        room -= n;
    }
    return __real_writev(fd, cut.data(), static_cast<int>(cut.size()));
}
}

namespace {

// mkstemp creates the file to reserve a unique name and it is closed at once; the writer then
// opens it again by path. An unset or empty TMPDIR falls back to /tmp.
std::string TempPath() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/writerXXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd >= 0)
        ::close(fd);
    return pattern;
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct WriterCase {
    const char* name;
    std::vector<size_t> pieces; // lengths of the pieces written in turn
    size_t mostPerCall;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class FileWriterTest : public testing::TestWithParam<WriterCase> {
protected:
    void TearDown() override {
        g_mostPerCall = 0;
        g_failWith = 0;
        g_largestAsked = 0;
        ::unlink(path.c_str());
    }
    std::string path = TempPath();
};

// Whatever the pieces and however little each call takes, the file holds
// every byte once, in order, and no call asks for more than the writer's
// largest call.
TEST_P(FileWriterTest, FileHoldsEveryPieceInOrder) {
    g_mostPerCall = GetParam().mostPerCall;
    std::string expected;
    CFileWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str()));
    char next = 'a';
    for (size_t length : GetParam().pieces) {
        std::string piece(length, next);
        // Letters cycle after 'z', so neighbouring pieces differ and a dropped, repeated or
        // swapped non-empty piece changes the contents.
        next = next == 'z' ? 'a' : static_cast<char>(next + 1);
        expected += piece;
        ASSERT_TRUE(writer.Write(piece.data(), piece.size()));
    }
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(Contents(path), expected);
    EXPECT_LE(g_largestAsked, CFileWriter::kLargestCall);
}

constexpr size_t kBig = 100 * 1024;
// Twice the writer's largest call plus 3 bytes, so one piece needs at least three calls and the
// last of them is not a whole call.
constexpr size_t kBeyondOneCall = 2 * CFileWriter::kLargestCall + 3;

// mostPerCall 0 leaves writev uncut; 10 with a first piece of 10 makes a short write end exactly
// on a piece boundary, 1 writes one byte per call, and kBig caps each call below kBeyondOneCall.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileWriterTest,
    testing::Values(WriterCase{"nothing", {}, 0}, WriterCase{"small_pieces", {20, 4, 0, 13, 4000}, 0},
                    WriterCase{"small_then_large", {20, 4, 13, kBig, 2}, 0},
                    WriterCase{"large_first", {kBig, 7}, 0},
                    WriterCase{"small_pieces_past_the_gathering", std::vector<size_t>(40, 1000), 0},
                    WriterCase{"short_writes", {20, 4, 13, kBig, 2}, 7},
                    WriterCase{"short_writes_ending_on_a_piece", {10, kBig}, 10},
                    WriterCase{"one_byte_per_call", {3, 5000, 3}, 1},
                    WriterCase{"beyond_one_call", {20, kBeyondOneCall, 2}, 0},
                    WriterCase{"beyond_one_call_written_short", {kBeyondOneCall}, kBig}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileWriterTest, FailedWriteIsReportedWhenTheBytesGoOut) {
    // Every writev fails with ENOSPC for both writers below.
    g_failWith = ENOSPC;
    {
        CFileWriter writer;
        ASSERT_TRUE(writer.Create(path.c_str()));
        EXPECT_TRUE(writer.Write("small", 5)); // only gathered so far
        // The 5 gathered bytes go out only on Close, so the failure must show there.
        EXPECT_FALSE(writer.Close());
    }
    {
        CFileWriter writer;
        ASSERT_TRUE(writer.Create(path.c_str()));
        std::string big(kBig, 'x');
        // A 100 KiB piece is written at once rather than gathered, so Write itself must report the
        // failure.
        EXPECT_FALSE(writer.Write(big.data(), big.size()));
    }
}

} // namespace
