// libpng, pngcheck, Pillow and exiftool on files the png plug-in reads and
// writes: they agree on the comment, and the pixels never change.
#include <gtest/gtest.h>

#include <png.h>

#include "external_tools.h"
#include "libpng_codec.h"
#include "png_fixtures.h"
#include "png_module.h"

using namespace pngtest;

namespace {

const std::string kJapanese = "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF"; // こんにちは

// Copies texts without the entries whose keyword matches exactly, case included, and keeps the
// rest in order, so two reads can be compared apart from their comments.
std::vector<LibpngText> Without(const std::vector<LibpngText>& texts, const std::string& keyword) {
    std::vector<LibpngText> rest;
    for (const LibpngText& t : texts)
        if (t.keyword != keyword)
            rest.push_back(t);
    return rest;
}

// ---- Files libpng wrote ------------------------------------------------------

struct LibpngFileCase {
    // Also serves as the gtest case name through PrintTo and the name generator, so it must be a
    // unique identifier made of letters, digits and underscores.
    const char* name;
    // The chunks libpng writes, in order; the last field puts a chunk after the image data, as the
    // after_image case shows.
    std::vector<LibpngText> texts;
    // GetCommentOf must return these bytes, compared raw through FromText, so the text case checks
    // that its non-UTF-8 byte comes back unconverted.
    std::string comment;
};

void PrintTo(const LibpngFileCase& c, std::ostream* os) {
    *os << c.name;
}

class LibpngFileTest : public ::testing::TestWithParam<LibpngFileCase> {};

TEST_P(LibpngFileTest, CommentIsTheLastCommentTextLibpngWrote) {
    Bytes file = WriteWithLibpng(GetParam().texts);
    ASSERT_TRUE(ReadWithLibpng(file).error.empty());
    CommentResult r = GetCommentOf(file);
    ASSERT_EQ(r.result, CPI_OK);
    EXPECT_TRUE(r.hasComment);
    EXPECT_EQ(r.comment, FromText(GetParam().comment));
    // The size is taken from the written file, since zTXt and iTXt compression change it from case
    // to case.
    EXPECT_EQ(r.info, "PNG Image\r\nPixel Size : 3 x 2 (RGBA, 8 bit)\r\nFile Size  : " +
                          std::to_string(file.size()) + " byte");
}

// With two Comment chunks, one before and one after the image data, the later one ("second") must
// win, and a Comment that follows a Title must still be found.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LibpngFileTest,
    ::testing::Values(
        LibpngFileCase{"text", {{"Comment", "caf\xE9", PNG_TEXT_COMPRESSION_NONE, false}}, "caf\xE9"},
        LibpngFileCase{"ztxt", {{"Comment", "zipped", PNG_TEXT_COMPRESSION_zTXt, false}}, "zipped"},
        LibpngFileCase{"itxt", {{"Comment", kJapanese, PNG_ITXT_COMPRESSION_NONE, false}}, kJapanese},
        LibpngFileCase{
            "itxt_compressed", {{"Comment", kJapanese, PNG_ITXT_COMPRESSION_zTXt, false}}, kJapanese},
        LibpngFileCase{"after_image",
                       {{"Title", "t", PNG_TEXT_COMPRESSION_NONE, false},
                        {"Comment", "at the end", PNG_TEXT_COMPRESSION_zTXt, true}},
                       "at the end"},
        LibpngFileCase{"two",
                       {{"Comment", "first", PNG_TEXT_COMPRESSION_NONE, false},
                        {"Comment", "second", PNG_ITXT_COMPRESSION_zTXt, true}},
                       "second"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Files the plug-in wrote -----------------------------------------------

struct NewCommentCase {
    const char* name;
    std::string text; // the bytes handed to the plug-in
    int compression;  // how libpng reports the chunk written
    std::string utf8; // what the tools show
};

void PrintTo(const NewCommentCase& c, std::ostream* os) {
    *os << c.name;
}

class NewCommentTest : public ::testing::TestWithParam<NewCommentCase> {
protected:
    // A libpng file with texts on both sides of IDAT, one of them a comment.
    const std::vector<LibpngText> texts{{"Title", "A title", PNG_TEXT_COMPRESSION_zTXt, false},
                                        {"Comment", "old comment", PNG_TEXT_COMPRESSION_zTXt, true},
                                        {"Author", "someone", PNG_TEXT_COMPRESSION_NONE, true}};
    // Declared after texts, so texts is already built when this initializer runs; swapping the two
    // members would hand WriteWithLibpng an unconstructed vector.
    const Bytes original = WriteWithLibpng(texts);
};

TEST_P(NewCommentTest, LibpngSeesTheCommentTheOtherTextsAndThePixels) {
    const NewCommentCase& c = GetParam();
    Bytes written;
    ASSERT_EQ(WriteCommentOf(original, FromText(c.text), &written), CPI_OK);
    LibpngRead before = ReadWithLibpng(original);
    LibpngRead after = ReadWithLibpng(written);
    EXPECT_EQ(after.error, "");
    // The streamed message is only evaluated on failure, when warnings is non-empty, so front() is
    // never called on an empty vector.
    EXPECT_TRUE(after.warnings.empty()) << after.warnings.front();
    EXPECT_EQ(after.pixels, before.pixels);
    std::vector<LibpngText> comments;
    for (const LibpngText& t : after.texts)
        if (t.keyword == "Comment")
            comments.push_back(t);
    // Exactly one: the old comment after the image data must be replaced, not left beside the new
    // one.
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0].text, c.text);
    // The plug-in picks the chunk kind from the text: uncompressed tEXt for the ascii, latin1 and
    // 3000-byte cases, and uncompressed iTXt for the Japanese one.
    EXPECT_EQ(comments[0].compression, c.compression);
    // The Title before the image data and the Author after it keep their keywords, texts,
    // compression and order.
    EXPECT_EQ(Without(after.texts, "Comment"), Without(before.texts, "Comment"));
}

TEST_P(NewCommentTest, PngcheckPillowAndExiftoolAgree) {
    const NewCommentCase& c = GetParam();
    Bytes written;
    ASSERT_EQ(WriteCommentOf(original, FromText(c.text), &written), CPI_OK);
    std::string path = TempFile(std::string(c.name) + ".png");
    WriteFile(path, written);
    ToolOutput check = Pngcheck(path);
    // pngcheck is only asked for a clean exit; the comment itself is compared through Pillow and
    // exiftool below.
    EXPECT_EQ(check.exitCode, 0) << check.out;
    ToolOutput pillow = PillowComment(path);
    EXPECT_EQ(pillow.exitCode, 0) << pillow.out;
    // For latin1 the plug-in writes the single byte 0xE9 into tEXt, and both tools hand it back as
    // the two UTF-8 bytes 0xC3 0xA9.
    EXPECT_EQ(pillow.out, c.utf8);
    ToolOutput exiftool = ExiftoolComment(path);
    EXPECT_EQ(exiftool.exitCode, 0) << exiftool.out;
    EXPECT_EQ(exiftool.out, c.utf8);
}

// The ascii case's CRLF must reach all three tools unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, NewCommentTest,
    ::testing::Values(NewCommentCase{"ascii", "Kyoto, 2024\r\nsecond line", PNG_TEXT_COMPRESSION_NONE,
                                     "Kyoto, 2024\r\nsecond line"},
                      NewCommentCase{"japanese", kJapanese, PNG_ITXT_COMPRESSION_NONE, kJapanese},
                      NewCommentCase{"latin1", "caf\xE9", PNG_TEXT_COMPRESSION_NONE, "caf\xC3\xA9"},
                      NewCommentCase{"long", std::string(3000, 'w'), PNG_TEXT_COMPRESSION_NONE,
                                     std::string(3000, 'w')}),
    [](const auto& info) { return std::string(info.param.name); });

// Some writers keep the comment under the keyword "comment"; the other tools
// take it for the comment too, so it is the one replaced.
TEST(NewCommentTest, CommentUnderLowerCaseKeywordIsReplaced) {
    // The lower-case comment sits after the image data, ahead of another text, so the test also
    // shows where the new chunk lands.
    const Bytes original = WriteWithLibpng({{"comment", "old", PNG_TEXT_COMPRESSION_NONE, true},
                                            {"create-date", "2009-02-19", PNG_TEXT_COMPRESSION_NONE, true}});
    Bytes written;
    ASSERT_EQ(WriteCommentOf(original, FromText("new"), &written), CPI_OK);
    std::string path = TempFile("lower_case.png");
    WriteFile(path, written);
    EXPECT_EQ(ExiftoolComment(path).out, "new");
    EXPECT_EQ(PillowComment(path).out, "new");
    // The replacement takes the old chunk's place and comes back under the keyword Comment, with
    // create-date unchanged after it.
    EXPECT_EQ(ReadWithLibpng(written).texts,
              (std::vector<LibpngText>{{"Comment", "new", PNG_TEXT_COMPRESSION_NONE, true},
                                       {"create-date", "2009-02-19", PNG_TEXT_COMPRESSION_NONE, true}}));
}

// Clearing leaves libpng a file without a comment and with the same pixels.
TEST(NewCommentTest, ClearedFileHasNoCommentForLibpng) {
    const std::vector<LibpngText> texts{{"Comment", "old", PNG_ITXT_COMPRESSION_zTXt, false},
                                        {"Title", "t", PNG_TEXT_COMPRESSION_NONE, true}};
    Bytes original = WriteWithLibpng(texts);
    Bytes written;
    // An empty comment removes the chunk instead of writing an empty Comment.
    ASSERT_EQ(WriteCommentOf(original, {}, &written), CPI_OK);
    LibpngRead after = ReadWithLibpng(written);
    EXPECT_EQ(after.error, "");
    EXPECT_EQ(after.texts, Without(texts, "Comment"));
    EXPECT_EQ(after.pixels, ReadWithLibpng(original).pixels);
}

} // namespace
