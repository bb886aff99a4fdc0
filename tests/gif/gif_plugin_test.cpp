// The gif plug-in through its exports, loaded from bin/gif.cpi like the host does.
#include <gtest/gtest.h>

#include <cstring>

#include "gif_fixtures.h"
#include "gif_module.h"

using namespace giftest;

namespace {

class GifPlugin : public ::testing::Test {
protected:
    // Runs once for each test suite built on this fixture, including the parameterised ones
    // derived from it. Each suite gets its own GifModule, and TearDownTestSuite deletes it. Every
    // test then calls the plug-in's exports through the static pointer.
    static void SetUpTestSuite() { gif = new GifModule(); }
    static void TearDownTestSuite() {
        delete gif;
        gif = nullptr;
    }
    // Fails in SetUp when the module could not be loaded or lacks an export. gtest then skips the
    // test body, so no test calls through a missing export.
    void SetUp() override { ASSERT_TRUE(gif->Complete()) << "bin/gif.cpi not loaded or incomplete"; }

    // Shared by every test in the running suite; null outside SetUpTestSuite and
    // TearDownTestSuite.
    static GifModule* gif;
};
GifModule* GifPlugin::gif = nullptr;

// ---- GetPluginInfo ----------------------------------------------------------

struct InfoCase {
    // Index handed to GetPluginInfo as it stands, including values past the last entry.
    uint32_t index;
    // Buffer size the test tells the plug-in it has; the real buffer is always CPI_INFO_CAPACITY +
    // 1 bytes.
    int32_t size;
    const char* text; // expected buffer text; null: buffer untouched
    // Expected return value: the length of the copied text, or 0 when nothing is copied.
    int32_t result;
};

// Lets gtest name a failing case by its index and size instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const InfoCase& c) {
    return out << "index " << c.index << " size " << c.size;
}

class GifPluginInfo : public GifPlugin, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(GifPluginInfo, CopiesTheTextAsTheHostExpects) {
    const InfoCase& c = GetParam();
    // One byte more than the capacity, filled with 'x'. A write past the expected text, or past
    // the stated size, then leaves a byte that is no longer 'x'.
    char buffer[CPI_INFO_CAPACITY + 1];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(gif->GetPluginInfo(c.index, buffer, c.size), c.result);
    // For an index with no text, every byte, including the extra one, must still be 'x'.
    if (c.text == nullptr) {
        EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'x'));
        return;
    }
    EXPECT_STREQ(buffer, c.text);
    // Besides the NUL after the text, the byte at index size must also be NUL. With size 3 and
    // text "C", both buffer[1] and buffer[3] are checked.
    EXPECT_EQ(buffer[c.size], '\0');
}

// Full-size requests give the whole text and its length: "CPI1" 4, "*.gif" 5, "GIF Image" 9. Small
// sizes give shorter texts: size 3 gives "C" and 1, size 5 gives "GIF" and 3. Indices 4 and
// 0xFFFFFFFF return 0 and leave the buffer as it was.
INSTANTIATE_TEST_SUITE_P(Indices, GifPluginInfo,
                         ::testing::Values(InfoCase{0, 64, "CPI1", 4}, InfoCase{2, 64, "*.gif", 5},
                                           InfoCase{3, 64, "GIF Image", 9}, InfoCase{0, 3, "C", 1},
                                           InfoCase{3, 5, "GIF", 3}, InfoCase{4, 64, nullptr, 0},
                                           InfoCase{0xFFFFFFFFu, 64, nullptr, 0}));

// Asks for the description with the full capacity. The returned length must be at most 62 and
// equal strlen of the buffer, so the count and the terminator agree.
TEST_F(GifPlugin, DescriptionArrivesWholeInTheHostsBuffer) {
    char buffer[CPI_INFO_CAPACITY + 1];
    int32_t length = gif->GetPluginInfo(CPI_INFO_DESCRIPTION, buffer, CPI_INFO_CAPACITY);
    EXPECT_LE(length, 62);
    EXPECT_EQ(static_cast<size_t>(length), std::strlen(buffer));
    // rfind with position 0 returns 0 only when the buffer starts with the given text.
    EXPECT_EQ(std::string(buffer).rfind("GIF89a Comment Plug-In ver.1.01", 0), 0u) << buffer;
}

// ---- IsSupported -------------------------------------------------------------

struct SupportCase {
    // Case name, also used as the gtest parameter name.
    const char* name;
    // Bytes passed to IsSupported.
    Bytes bytes;
    // Expected answer: 0 for a supported image, -1 otherwise.
    int32_t result;
};

std::ostream& operator<<(std::ostream& out, const SupportCase& c) {
    return out << c.name;
}

class GifSupport : public GifPlugin, public ::testing::WithParamInterface<SupportCase> {};

TEST_P(GifSupport, AnswersFromTheSignature) {
    const SupportCase& c = GetParam();
    // Copies the bytes into a heap block of exactly their size, so a read past the end falls
    // outside the allocation. For "Empty" this is new[0], which still gives a valid pointer, and
    // the size passed is 0.
    std::unique_ptr<unsigned char[]> copy(new unsigned char[c.bytes.size()]);
    std::copy(c.bytes.begin(), c.bytes.end(), copy.get());
    EXPECT_EQ(gif->IsSupported(copy.get(), static_cast<int32_t>(c.bytes.size())), c.result);
}

// Only an exact "GIF89a" or "GIF87a" signature is accepted, and these cases need at least 8 bytes.
// The header plus two bytes is 8 bytes and is accepted. The header plus the trailer is 7 bytes and
// is refused. Another version, a capital "A" and JPEG bytes are refused too.
INSTANTIATE_TEST_SUITE_P(
    Signatures, GifSupport,
    ::testing::Values(SupportCase{"Gif89a", Cat({kHeader89a, {0, 0}}), 0},
                      SupportCase{"Gif87a", Cat({kHeader87a, {0, 0}}), 0},
                      SupportCase{"SevenBytes", Cat({kHeader89a, kTrailer}), -1},
                      SupportCase{"Empty", {}, -1}, SupportCase{"OtherVersion", ToBytes("GIF90a\0\0"), -1},
                      SupportCase{"LowerCase", ToBytes("GIF89A\0\0"), -1},
                      SupportCase{"Jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- GetComment --------------------------------------------------------------

std::string Info(const char* version, int w, int h, int colors, size_t fileSize) {
    // Builds the info text GetComment is expected to return. For example, Info("GIF89a", 3, 2, 2,
    // 40) gives "GIF89a Image\r\nPixel Size : 3 x 2 (2 color)\r\nFile Size  : 40 byte". The two
    // spaces after "File Size" are part of the expected text.
    return std::string(version) + " Image\r\nPixel Size : " + std::to_string(w) + " x " + std::to_string(h) +
           " (" + std::to_string(colors) + " color)\r\nFile Size  : " + std::to_string(fileSize) + " byte";
}

// With two comment extensions, only the second is returned. Its bytes, a two-byte character pair
// and a CRLF, come back unchanged. The info still counts the whole image, including both comments.
TEST_F(GifPlugin, GetCommentReturnsTheLastCommentAndTheFacts) {
    Bytes image = Cat({kHeader89a, kScreenTable2, CommentExtension("first"), kImage,
                       CommentExtension("\x82\xB1\x82\xF1\r\nsecond"), kTrailer});
    // ReadWith calls GetComment on the bytes and gathers the result code, whether a comment handle
    // was set, and both texts.
    ReadResult read = ReadWith(*gif, image);
    ASSERT_EQ(read.result, CPI_OK);
    ASSERT_TRUE(read.hasComment);
    EXPECT_EQ(read.comment, "\x82\xB1\x82\xF1\r\nsecond");
    EXPECT_EQ(read.info, Info("GIF89a", 3, 2, 2, image.size()));
}

// With no comment extension, hasComment stays false but the info text is still produced, here with
// a colour count of 0.
TEST_F(GifPlugin, GetCommentWithoutCommentLeavesTheHandleNull) {
    Bytes image = Minimal89a();
    ReadResult read = ReadWith(*gif, image);
    ASSERT_EQ(read.result, CPI_OK);
    EXPECT_FALSE(read.hasComment);
    EXPECT_EQ(read.info, Info("GIF89a", 3, 2, 0, image.size()));
}

// The extension 0x21 0xFE 0x00 has only its terminating sub-block. It still counts as a comment
// and yields a block holding the empty string.
TEST_F(GifPlugin, GetCommentOfAnEmptyCommentGivesAnEmptyBlock) {
    ReadResult read = ReadWith(*gif, Cat({kHeader89a, kScreenNoTable, {0x21, 0xFE, 0x00}, kTrailer}));
    ASSERT_EQ(read.result, CPI_OK);
    EXPECT_TRUE(read.hasComment);
    EXPECT_EQ(read.comment, "");
}

// For GIF87a the comment extension in the stream is never reported. The call still succeeds, and
// the info names "GIF87a" with the same size and colours.
TEST_F(GifPlugin, GetCommentOfGif87aGivesNoCommentEvenWhenOneIsThere) {
    Bytes image = Cat({kHeader87a, kScreenTable2, CommentExtension("hidden"), kImage, kTrailer});
    ReadResult read = ReadWith(*gif, image);
    ASSERT_EQ(read.result, CPI_OK);
    EXPECT_FALSE(read.hasComment);
    EXPECT_EQ(read.info, Info("GIF87a", 3, 2, 2, image.size()));
}

// The unknown label 0x02 after the comment stops the walk, yet the call returns CPI_OK. The
// comment read before it is kept, and the info is still built.
TEST_F(GifPlugin, GetCommentOfADamagedStreamKeepsWhatCameBefore) {
    Bytes image = Cat({kHeader89a, kScreenNoTable, CommentExtension("kept"), {0x21, 0x02, 0x00}, kTrailer});
    ReadResult read = ReadWith(*gif, image);
    ASSERT_EQ(read.result, CPI_OK);
    EXPECT_EQ(read.comment, "kept");
    EXPECT_EQ(read.info, Info("GIF89a", 3, 2, 0, image.size()));
}

// Version "GIF88a" is refused with CPI_ERR_FORMAT.
TEST_F(GifPlugin, GetCommentOfAnotherFormatMakesNoBlock) {
    Bytes image = ToBytes("GIF88a\x03\x00\x02\x00\x00\x00\x00;");
    // Both handles start null, so any handle the call allocated would show as non-null below.
    HLOCAL comment = nullptr;
    HLOCAL info = nullptr;
    EXPECT_EQ(gif->GetComment(nullptr, image.data(), static_cast<int32_t>(image.size()), &comment, &info),
              CPI_ERR_FORMAT);
    EXPECT_EQ(comment, nullptr);
    EXPECT_EQ(info, nullptr);
}

// ---- WriteComment: the layout of the written file ----------------------------

struct WriteCase {
    // Case name, used as the gtest parameter name.
    const char* name;
    // Input image passed to WriteComment.
    Bytes image;
    // Comment text to write; the empty string means remove the comment.
    std::string text;
    // Exact bytes the written file must hold.
    Bytes expected;
};

std::ostream& operator<<(std::ostream& out, const WriteCase& c) {
    return out << c.name;
}

// Cases are built at instantiation, because the fixture byte vectors and Cat are runtime values.
std::vector<WriteCase> WriteCases() {
    // Common start of most inputs: header, screen with table, graphic control and image. Expected
    // outputs insert or replace only after it.
    const Bytes head = Cat({kHeader89a, kScreenTable2, kGraphicControl, kImage});
    // Lengths chosen around the sub-block size the writer uses, 254 bytes. For example, 300 bytes
    // become a 254-byte sub-block plus a 46-byte one, 254 bytes fit in one, and 255 bytes become
    // 254 plus 1. Each run ends with the 0x00 terminator.
    const std::string s300(300, 'x'), s254(254, 'y'), s255(255, 'z');
    // In these cases the new comment replaces the last comment in place, or else goes just before
    // the first trailer. Bytes and blocks after that trailer are copied untouched. Without a
    // trailer the comment goes after the last whole block, or before the last byte of cut image
    // data. Empty text drops the comment.
    return {
        {"InsertsBeforeTrailer", Cat({head, kTrailer}), "Hi",
         Cat({head, {0x21, 0xFE, 0x02, 'H', 'i', 0x00}, kTrailer})},
        {"ReplacesTheCommentInPlace", Cat({head, CommentExtension("old text"), kImage, kTrailer}), "new",
         Cat({head, CommentExtension("new"), kImage, kTrailer})},
        {"ReplacesOnlyTheLastComment",
         Cat({kHeader89a, kScreenNoTable, CommentExtension("A"), kImage, CommentExtension("B"), kTrailer}),
         "C",
         Cat({kHeader89a, kScreenNoTable, CommentExtension("A"), kImage, CommentExtension("C"), kTrailer})},
        {"EmptyTextRemovesTheComment", Cat({head, CommentExtension("gone"), kTrailer}), "",
         Cat({head, kTrailer})},
        {"EmptyTextWithoutCommentKeepsTheFile", Cat({head, kTrailer}), "", Cat({head, kTrailer})},
        // bytes after the trailer stay after it, whatever they look like
        {"BytesAfterTrailerStayAfterIt", Cat({head, kTrailer, {0x0A, 0x0B}}), "c",
         Cat({head, {0x21, 0xFE, 0x01, 'c', 0x00}, kTrailer, {0x0A, 0x0B}})},
        {"BlocksAfterTrailerAreNotRead", Cat({head, kTrailer, CommentExtension("after"), kTrailer}), "c",
         Cat({head, CommentExtension("c"), kTrailer, CommentExtension("after"), kTrailer})},
        {"ClearWithBytesAfterTrailer", Cat({head, CommentExtension("old"), kTrailer, {0x00, 0x3B}}), "",
         Cat({head, kTrailer, {0x00, 0x3B}})},
        {"DamagedStreamIsSavedAllTheSame", Cat({head, {0x21, 0x02, 0x00}, kTrailer}), "d",
         Cat({head, {0x21, 0x02, 0x00}, {0x21, 0xFE, 0x01, 'd', 0x00}, kTrailer})},
        {"MissingTrailerAppendsAfterTheLastBlock", head, "t", Cat({head, {0x21, 0xFE, 0x01, 't', 0x00}})},
        {"CutImageDataGetsTheCommentBeforeItsLastByte", Cat({head, Bytes(kImage.begin(), kImage.end() - 1)}),
         "u", Cat({head, Bytes(kImage.begin(), kImage.end() - 2), {0x21, 0xFE, 0x01, 'u', 0x00}, {0x01}})},
        {"Text300Makes254And46", Cat({head, kTrailer}), s300,
         Cat({head, {0x21, 0xFE, 254}, Bytes(254, 'x'), {46}, Bytes(46, 'x'), {0x00}, kTrailer})},
        {"Text254MakesOneSubBlock", Cat({head, kTrailer}), s254,
         Cat({head, {0x21, 0xFE, 254}, Bytes(254, 'y'), {0x00}, kTrailer})},
        {"Text255Makes254And1", Cat({head, kTrailer}), s255,
         Cat({head, {0x21, 0xFE, 254}, Bytes(254, 'z'), {1, 'z', 0x00}, kTrailer})},
    };
}

class GifWrite : public GifPlugin, public ::testing::WithParamInterface<WriteCase> {};

// Writes the case through WriteComment to a fresh temporary file, then compares the whole file
// byte for byte.
TEST_P(GifWrite, WritesTheExpectedBytes) {
    const WriteCase& c = GetParam();
    TempFile out;
    ASSERT_EQ(WriteWith(*gif, out.Path(), c.image, c.text), CPI_OK);
    EXPECT_EQ(ReadFile(out.Path()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, GifWrite, ::testing::ValuesIn(WriteCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// textLength is the host's promise; the writer ends at the NUL or at
// textLength, whichever comes first, and never loops on an empty piece.
struct LengthCase {
    // Case name, used as the gtest parameter name.
    const char* name;
    // Length argument handed to WriteComment unchanged, whatever the real text length.
    int32_t textLength;
    // Extension expected just before the last byte of Minimal89a; empty means no comment is
    // written.
    Bytes extension;
};

std::ostream& operator<<(std::ostream& out, const LengthCase& c) {
    return out << c.name;
}

class GifWriteLength : public GifPlugin, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(GifWriteLength, EndsAtTheNulOrTheLengthWhicheverComesFirst) {
    const LengthCase& c = GetParam();
    Bytes image = Minimal89a();
    TempFile out;
    // Six characters plus the array's terminating NUL, so "LongerThanTheText" stops at that NUL.
    const char text[] = "abcdef";
    ASSERT_EQ(gif->WriteComment(nullptr, out.Path().c_str(), image.data(), static_cast<int32_t>(image.size()),
                                text, c.textLength),
              CPI_OK);
    Bytes expected = Minimal89a();
    // Inserts the expected extension before the final byte of Minimal89a, where these tests expect
    // a new comment to go. An empty extension leaves the file equal to the input.
    expected.insert(expected.end() - 1, c.extension.begin(), c.extension.end());
    EXPECT_EQ(ReadFile(out.Path()), expected);
}

// With length 6 or 1000 the whole "abcdef" is written, since 1000 runs into the NUL after six
// bytes. Length 3 writes "abc". Length -1 writes no extension, and the file stays as it was.
INSTANTIATE_TEST_SUITE_P(Lengths, GifWriteLength,
                         ::testing::Values(LengthCase{"Exact", 6, CommentExtension("abcdef")},
                                           LengthCase{"LongerThanTheText", 1000, CommentExtension("abcdef")},
                                           LengthCase{"ShorterThanTheText", 3, CommentExtension("abc")},
                                           LengthCase{"Negative", -1, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both an unknown version and a seven-byte image fail with CPI_ERR_WRITE. No output file may exist
// afterwards, so the check runs before the file is created.
TEST_F(GifPlugin, WriteOfAnotherFormatCreatesNoFile) {
    TempFile out;
    EXPECT_EQ(WriteWith(*gif, out.Path(), ToBytes("GIF90a\x03\x00\x02\x00\x00\x00\x00;"), "x"),
              CPI_ERR_WRITE);
    EXPECT_FALSE(FileExists(out.Path()));
    EXPECT_EQ(WriteWith(*gif, out.Path(), Cat({kHeader89a, kTrailer}), "x"), CPI_ERR_WRITE);
    EXPECT_FALSE(FileExists(out.Path()));
}

// A path in a directory that does not exist, and an empty path, both fail with CPI_ERR_WRITE.
TEST_F(GifPlugin, WriteToAFileThatCannotBeCreatedFails) {
    EXPECT_EQ(WriteWith(*gif, "/nonexistent-dir/out.gif", Minimal89a(), "x"), CPI_ERR_WRITE);
    EXPECT_EQ(WriteWith(*gif, "", Minimal89a(), "x"), CPI_ERR_WRITE);
}

TEST_F(GifPlugin, WriteReplacesAnExistingFile) {
    TempFile out;
    {
        // The inner scope closes the stream, so the 5000 bytes are on disk before the plug-in
        // opens the path.
        std::ofstream old(out.Path(), std::ios::binary);
        old << std::string(5000, 'q');
    }
    // Empty text on an image without a comment writes the image unchanged.
    ASSERT_EQ(WriteWith(*gif, out.Path(), Minimal89a(), ""), CPI_OK);
    // The result must be exactly Minimal89a. A file written over in place would keep the tail of
    // the 5000 'q' bytes.
    EXPECT_EQ(ReadFile(out.Path()), Minimal89a());
}

// ---- Round trips ------------------------------------------------------------

struct RoundTripCase {
    // Case name, used as the gtest parameter name.
    const char* name;
    // Comment text written and expected back.
    std::string text;
};

std::ostream& operator<<(std::ostream& out, const RoundTripCase& c) {
    return out << c.name;
}

class GifRoundTrip : public GifPlugin, public ::testing::WithParamInterface<RoundTripCase> {};

// Every byte value from 1 to 255, 255 characters in all. NUL is left out because the writer stops
// at it.
std::string EveryByteButNul() {
    std::string text;
    for (int b = 1; b < 256; ++b)
        text.push_back(static_cast<char>(b));
    return text;
}

// The original holds a comment "before", so each write replaces an existing comment rather than
// adding one.
TEST_P(GifRoundTrip, ReadsBackExactlyWhatWasWritten) {
    const std::string& text = GetParam().text;
    Bytes original = Cat({kHeader89a, kScreenTable2, CommentExtension("before"), kImageLocalTable, kTrailer});
    TempFile first, second;
    ASSERT_EQ(WriteWith(*gif, first.Path(), original, text), CPI_OK);
    ReadResult read = ReadWith(*gif, ReadFile(first.Path()));
    ASSERT_EQ(read.result, CPI_OK);
    EXPECT_EQ(read.comment, text);
    // Writing the same text again changes nothing.
    ASSERT_EQ(WriteWith(*gif, second.Path(), ReadFile(first.Path()), text), CPI_OK);
    // Writing the same text into a file that already holds it must give identical bytes, proving
    // the replacement lands in the same place and layout.
    EXPECT_EQ(ReadFile(second.Path()), ReadFile(first.Path()));
}

// Texts that must come back byte for byte: multibyte encodings, control bytes with CRLF, every
// non-NUL byte, 508 bytes (two full 254-byte sub-blocks) and 100000 bytes.
INSTANTIATE_TEST_SUITE_P(
    Texts, GifRoundTrip,
    ::testing::Values(RoundTripCase{"ShiftJis",
                                    "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x52\x83\x81\x83\x93\x83\x67"},
                      RoundTripCase{"Utf8", "日本語のコメント ✓"},
                      RoundTripCase{"ControlBytesAndCrLf", "\x01\x02\x1F\x7F\r\n\t\x1B[0m\r\n"},
                      RoundTripCase{"EveryByteButNul", EveryByteButNul()},
                      RoundTripCase{"PieceBoundary508", std::string(508, '\x81')},
                      RoundTripCase{"Long", std::string(100000, '\xE3')}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Cut files --------------------------------------------------------------

// Every prefix of every valid file, read and written: a clean result, no
// crash and no read past the end (the buffers are exactly the prefix).
TEST_F(GifPlugin, EveryPrefixOfAValidFileGivesACleanResult) {
    // A minimal file, a file with every block kind and a comment, and a file with a 300-byte
    // comment that spans two sub-blocks.
    const std::vector<Bytes> files = {
        Minimal89a(),
        Cat({kHeader89a, kScreenTable2, kApplication, kGraphicControl, kImageLocalTable,
             CommentExtension("abc"), kPlainText, kTrailer}),
        Cat({kHeader89a, kScreenNoTable, CommentExtension(std::string(300, 'c')), kImage, kTrailer}),
    };
    TempFile out;
    for (const Bytes& file : files) {
        // Runs from 0 to the full size inclusive, so the uncut file is checked too.
        for (size_t cut = 0; cut <= file.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            // A vector of exactly cut bytes, so ReadWith and WriteWith get buffers no longer than
            // the prefix.
            Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
            ReadResult read = ReadWith(*gif, prefix);
            // Under 8 bytes the image is not a GIF. From 8 bytes on, reading succeeds even when
            // the stream is cut.
            EXPECT_EQ(read.result, cut < 8 ? CPI_ERR_FORMAT : CPI_OK);
            int32_t written = WriteWith(*gif, out.Path(), prefix, "new");
            // Writing follows the same 8-byte line: CPI_ERR_WRITE below it, CPI_OK from it on.
            EXPECT_EQ(written, cut < 8 ? CPI_ERR_WRITE : CPI_OK);
            // Deletes the output so the next cut is written to a path where no file exists.
            std::remove(out.Path().c_str());
        }
    }
}

} // namespace
