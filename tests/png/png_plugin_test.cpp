// The png plug-in through its five exports, loaded from bin/png.cpi.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "png_fixtures.h"
#include "png_module.h"
#include "scripted_ui.h"

using namespace pngtest;

namespace {

// Expected both from GetPluginInfo index 1 and as the About box's text.
const char kDescription[] = "PNG Comment Plug-In ver.1.00 (C) Tessane project";
const std::string kJapanese =
    "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF"; // こんにちは in UTF-8

// A zlib stream of n zero bytes in a zTXt "Comment" chunk: about a thousandth
// of n in the file.
Bytes ZtxtOfZeros(size_t n) {
    // The two zero bytes after the keyword are its terminator and compression method 0 (deflate),
    // so a small chunk can inflate past the reader's 1 MiB cap.
    return Chunk("zTXt", Join({FromText("Comment"), {0, 0}, Deflate(Bytes(n, 0))}));
}

// ---- GetPluginInfo -------------------------------------------------------------

struct InfoCase {
    uint32_t index;
    // The buffer size passed in; at most size - 2 characters of the text are copied, e.g. size 10
    // gives the 8 characters "PNG Comm".
    int32_t size;
    std::string text;
};

// Found by gtest through argument-dependent lookup, so a failing case prints as index/size rather
// than raw bytes.
void PrintTo(const InfoCase& c, std::ostream* os) {
    *os << c.index << "/" << c.size;
}

class GetPluginInfoTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(GetPluginInfoTest, CopiesAtMostSizeMinusTwoCharacters) {
    const InfoCase& c = GetParam();
    // Filled with 'x' so that any byte the call writes, or fails to write, shows up; the buffer is
    // one byte past CPI_INFO_CAPACITY so index c.size can be read in the last check.
    char buffer[CPI_INFO_CAPACITY + 1];
    std::memset(buffer, 'x', sizeof buffer);
    // The return value is the copied length: index 1 with size 10 gives 8, two less than size, and
    // index 3 with size 2 gives 0.
    EXPECT_EQ(Plugin().GetPluginInfo(c.index, buffer, c.size), static_cast<int32_t>(c.text.size()));
    // std::string(buffer) stops at the first zero byte, so this checks both the copied characters
    // and where the terminator falls.
    EXPECT_EQ(std::string(buffer), c.text);
    EXPECT_EQ(buffer[c.size], '\0');
}

// Indexes 0 to 3 each have a text; the size 10 and size 2 cases show the cut, down to an empty
// string.
INSTANTIATE_TEST_SUITE_P(Texts, GetPluginInfoTest,
                         ::testing::Values(InfoCase{0, 64, "CPI1"}, InfoCase{1, 64, kDescription},
                                           InfoCase{1, 10, "PNG Comm"}, InfoCase{2, 64, "*.png"},
                                           InfoCase{3, 64, "PNG Image"}, InfoCase{3, 2, ""}));

TEST(GetPluginInfoTest, UnknownIndexLeavesTheBufferAlone) {
    // 4 is just past the known indexes; the other two have the top bit set, so they read as
    // negative when taken as a signed 32-bit value.
    for (uint32_t index : {4u, 0x80000000u, 0xFFFFFFFFu}) {
        char buffer[CPI_INFO_CAPACITY + 1];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(Plugin().GetPluginInfo(index, buffer, CPI_INFO_CAPACITY), 0);
        // Comparing all sizeof buffer bytes, not up to a zero, proves nothing was written at all,
        // not even a terminator.
        EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'x'));
    }
}

// ---- ConfigurationDlg ------------------------------------------------------------

TEST(ConfigurationDlgTest, OffersTheAboutBoxOnly) {
    // ui records the message boxes the plug-in shows, checked through MessageBoxes() below.
    tsntest::ScriptedUi ui;
    // CPI_CONFIG_FLAGS asks which functions are offered; only CPI_FLAG_ABOUT is, and every other
    // code, including the unknown 3 and -1, is a plug-in error.
    EXPECT_EQ(Plugin().ConfigurationDlg(nullptr, CPI_CONFIG_FLAGS), CPI_FLAG_ABOUT);
    for (int32_t function : {CPI_CONFIG_SETTINGS, 3, -1})
        EXPECT_EQ(Plugin().ConfigurationDlg(nullptr, function), CPI_ERR_PLUGIN) << function;
    // None of these calls may show a box.
    EXPECT_TRUE(ui.MessageBoxes().empty());
}

TEST(ConfigurationDlgTest, AboutBoxShowsTheDescription) {
    tsntest::ScriptedUi ui;
    // The address of a local int stands in as the owner handle, so the box can be checked to carry
    // exactly the owner passed in.
    int owner = 0;
    EXPECT_EQ(Plugin().ConfigurationDlg(&owner, CPI_CONFIG_ABOUT), CPI_OK);
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    const auto& box = ui.MessageBoxes()[0];
    EXPECT_EQ(box.owner, &owner);
    EXPECT_EQ(box.text, kDescription);
    EXPECT_EQ(box.caption, "About");
    EXPECT_EQ(box.style, MB_OK | MB_ICONINFORMATION);
}

// ---- IsSupported -------------------------------------------------------------------

struct ProbeCase {
    const char* name;
    Bytes bytes;
    int32_t expected;
};

void PrintTo(const ProbeCase& c, std::ostream* os) {
    *os << c.name;
}

class IsSupportedTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(IsSupportedTest, AnswersFromSignatureAndHeaderChunk) {
    // A copy sized exactly to the case's bytes, so any read past them leaves the allocation.
    const Bytes exact(GetParam().bytes.begin(), GetParam().bytes.end());
    // 0 means the plug-in claims the bytes, -1 that it does not.
    EXPECT_EQ(Plugin().IsSupported(exact.data(), static_cast<int32_t>(exact.size())), GetParam().expected);
}

// The first n bytes; n must not exceed bytes.size().
Bytes Cut(const Bytes& bytes, size_t n) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

// Cut at 16 keeps the 8-byte signature plus IHDR's 4-byte length and 4-byte type, enough for a
// yes; 15 lacks the type's last byte. IHDR's data is 13 bytes, so length 14 is refused, as is a
// signature one byte short.
INSTANTIATE_TEST_SUITE_P(
    Starts, IsSupportedTest,
    ::testing::Values(
        ProbeCase{"whole_file", TinyPng(), 0}, ProbeCase{"signature_and_ihdr_type", Cut(TinyPng(), 16), 0},
        ProbeCase{"one_byte_short", Cut(TinyPng(), 15), -1}, ProbeCase{"empty", {}, -1},
        ProbeCase{"signature_only", Signature(), -1},
        // another first chunk, or an IHDR of the wrong length
        ProbeCase{"idat_first", Join({Signature(), Idat(), Iend()}), -1},
        ProbeCase{"ihdr_length_14", Join({Signature(), Chunk("IHDR", Bytes(14, 1)), Body()}), -1},
        ProbeCase{"text_transfer_damage", Join({{0x89, 'P', 'N', 'G', 0x0A, 0x1A, 0x0A}, Ihdr(2, 2)}), -1},
        ProbeCase{"jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1}, -1},
        ProbeCase{"gif", FromText("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff"), -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IsSupportedTest, NullImageIsNotMine) {
    EXPECT_EQ(Plugin().IsSupported(nullptr, 0), -1);
}

// ---- GetComment --------------------------------------------------------------------

struct ReadCase {
    const char* name;
    Bytes image;
    bool hasComment;
    std::string comment;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class GetCommentTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(GetCommentTest, TakesTheLastReadableCommentChunk) {
    const ReadCase& c = GetParam();
    // GetCommentOf already frees both blocks and keeps the comment's text up to its first zero
    // byte.
    CommentResult r = GetCommentOf(c.image);
    ASSERT_EQ(r.result, CPI_OK);
    EXPECT_EQ(r.hasComment, c.hasComment);
    EXPECT_EQ(r.comment, FromText(c.comment));
}

// The comment comes from the last chunk that is whole, has a good CRC, reads cleanly and has the
// keyword "Comment" in any letter case, before or after IDAT; "Comments" and "Comment " do not
// match. Chunks after IEND are ignored, and a chunk type with a non-letter byte ends the walk. The
// walk also ends at a chunk cut by the end of the data, and a file with no IEND is read to its
// end.
INSTANTIATE_TEST_SUITE_P(
    Chunks, GetCommentTest,
    ::testing::Values(
        ReadCase{"none", TinyPng(), false, ""},
        ReadCase{"text", Join({Head(), Text("Comment", "hello"), Body()}), true, "hello"},
        // tEXt is Latin-1: its bytes reach the host as stored
        ReadCase{"text_latin1", Join({Head(), Text("Comment", "caf\xE9"), Body()}), true, "caf\xE9"},
        ReadCase{"text_empty", Join({Head(), Text("Comment", ""), Body()}), true, ""},
        ReadCase{"ztxt", Join({Head(), Ztxt("Comment", "packed words"), Body()}), true, "packed words"},
        ReadCase{"itxt", Join({Head(), Itxt("Comment", kJapanese, false), Body()}), true, kJapanese},
        ReadCase{"itxt_compressed", Join({Head(), Itxt("Comment", kJapanese, true), Body()}), true,
                 kJapanese},
        // neither the language tag nor the translated keyword is part of the text
        ReadCase{"itxt_tags", Join({Head(), Itxt("Comment", "x", false, "ja", "\xE6\xB3\xA8"), Body()}), true,
                 "x"},
        ReadCase{"after_idat", Join({Head(), Idat(), Text("Comment", "late"), Iend()}), true, "late"},
        ReadCase{"last_of_two",
                 Join({Head(), Text("Comment", "one"), Idat(), Ztxt("Comment", "two"), Iend()}), true, "two"},
        // some writers spell the keyword in lower case
        ReadCase{"keyword_in_lower_case", Join({Head(), Idat(), Text("comment", "lower"), Iend()}), true,
                 "lower"},
        ReadCase{"keyword_in_any_case", Join({Head(), Text("Comment", "1"), Ztxt("COMMENT", "2"), Body()}),
                 true, "2"},
        // other keywords are not the comment
        ReadCase{"other_keywords",
                 Join({Head(), Text("Title", "t"), Text("Comments", "s"), Text("Comment ", "b"),
                       Itxt("Description", "d", false), Body()}),
                 false, ""},
        ReadCase{"title_after_comment", Join({Head(), Text("Comment", "c"), Text("Title", "t"), Body()}),
                 true, "c"},
        // a chunk with a wrong CRC is passed over
        ReadCase{"bad_crc_only", Join({Head(), WithBadCrc(Text("Comment", "bad")), Body()}), false, ""},
        ReadCase{"bad_crc_last",
                 Join({Head(), Text("Comment", "good"), WithBadCrc(Text("Comment", "bad")), Body()}), true,
                 "good"},
        // so is one whose fields cannot be read
        ReadCase{"keyword_without_end", Join({Head(), Chunk("tEXt", FromText("Comment")), Body()}), false,
                 ""},
        ReadCase{"ztxt_unknown_method",
                 Join({Head(), Chunk("zTXt", Join({FromText("Comment"), {0, 1}, Deflate(FromText("x"))})),
                       Body()}),
                 false, ""},
        ReadCase{"ztxt_broken_stream",
                 Join({Head(), Text("Comment", "earlier"),
                       Chunk("zTXt", Join({FromText("Comment"), {0, 0}, FromText("not zlib")})), Body()}),
                 true, "earlier"},
        ReadCase{"ztxt_cut_stream",
                 Join({Head(),
                       Chunk("zTXt", Join({FromText("Comment"), {0, 0}, Cut(Deflate(Bytes(100, 'a')), 6)})),
                       Body()}),
                 false, ""},
        ReadCase{"itxt_unknown_flag",
                 Join({Head(), Chunk("iTXt", Join({FromText("Comment"), {0, 2, 0, 0, 0, 'x'}})), Body()}),
                 false, ""},
        ReadCase{"itxt_without_tags",
                 Join({Head(), Chunk("iTXt", Join({FromText("Comment"), {0, 0, 0}})), Body()}), false, ""},
        // nothing after IEND is read
        ReadCase{"after_iend", Join({TinyPng(), Text("Comment", "not mine")}), false, ""},
        ReadCase{"after_iend_kept_apart",
                 Join({Head(), Text("Comment", "mine"), Body(), Text("Comment", "x")}), true, "mine"},
        // the walk stops where the bytes are no chunks
        ReadCase{"after_non_letter_type",
                 Join({Head(), Chunk("ID4T", {1, 2}), Text("Comment", "unreached"), Body()}), false, ""},
        ReadCase{"chunk_past_the_end",
                 Join({Head(), Text("Comment", "kept"), Cut(Text("Comment", "cut"), 20)}), true, "kept"},
        ReadCase{"no_iend", Join({Head(), Idat(), Text("Comment", "tail")}), true, "tail"}),
    [](const auto& info) { return std::string(info.param.name); });

// A compressed text may inflate to 1 MiB; beyond that it is refused, not followed.
TEST(GetCommentTest, CompressedTextIsCappedAtOneMebibyte) {
    // cap is 1 << 20 = 1,048,576 bytes; an iTXt inflating to exactly cap letters is read whole.
    const size_t cap = size_t{1} << 20;
    CommentResult whole = GetCommentOf(Join({Head(), Itxt("Comment", std::string(cap, 'a'), true), Body()}));
    ASSERT_EQ(whole.result, CPI_OK);
    EXPECT_EQ(whole.comment.size(), cap);
    // Three ways past the cap: zTXt of cap + 1 zeros, zTXt of 1 << 24 zeros, and compressed iTXt
    // of cap + 1 letters.
    for (const Bytes& bomb : {ZtxtOfZeros(cap + 1), ZtxtOfZeros(size_t{1} << 24),
                              Itxt("Comment", std::string(cap + 1, 'a'), true)}) {
        SCOPED_TRACE(bomb.size());
        // The earlier tEXt must survive, so an oversized chunk is passed over rather than ending
        // the read or failing the call.
        CommentResult r = GetCommentOf(Join({Head(), Text("Comment", "earlier"), bomb, Body()}));
        ASSERT_EQ(r.result, CPI_OK);
        EXPECT_EQ(r.comment, FromText("earlier"));
    }
}

TEST(GetCommentTest, CommentWithZeroBytesReachesTheHostCutAtTheFirst) {
    // The chunk stores "one", a zero byte and "two", 7 bytes; the host reads the block as
    // zero-terminated text, so only "one" arrives, yet hasComment is still true.
    CommentResult r = GetCommentOf(Join({Head(), Text("Comment", std::string("one\0two", 7)), Body()}));
    EXPECT_TRUE(r.hasComment);
    EXPECT_EQ(r.comment, FromText("one"));
}

struct InfoTextCase {
    uint32_t width;
    uint32_t height;
    int bitDepth;
    // PNG colour type; 5 is not a defined type and is shown by its number.
    int colourType;
    std::string pixelLine;
};

void PrintTo(const InfoTextCase& c, std::ostream* os) {
    *os << c.pixelLine;
}

class InfoTextTest : public ::testing::TestWithParam<InfoTextCase> {};

TEST_P(InfoTextTest, NamesSizeColourTypeAndBitDepth) {
    const InfoTextCase& c = GetParam();
    // Signature, IHDR and IEND only: 8 + 25 + 12 = 45 bytes, the File Size the expected text ends
    // with; its lines are joined by CRLF.
    Bytes image = Join({Signature(), Ihdr(c.width, c.height, c.bitDepth, c.colourType), Iend()});
    CommentResult r = GetCommentOf(image);
    ASSERT_EQ(r.result, CPI_OK);
    EXPECT_EQ(r.info, "PNG Image\r\n" + c.pixelLine + "\r\nFile Size  : 45 byte");
}

// 0x7FFFFFFF is shown as 2147483647, while 0x80000000 is shown as 0.
INSTANTIATE_TEST_SUITE_P(
    Headers, InfoTextTest,
    ::testing::Values(InfoTextCase{640, 480, 8, 6, "Pixel Size : 640 x 480 (RGBA, 8 bit)"},
                      InfoTextCase{16, 9, 4, 3, "Pixel Size : 16 x 9 (palette, 4 bit)"},
                      InfoTextCase{1, 1, 16, 2, "Pixel Size : 1 x 1 (RGB, 16 bit)"},
                      InfoTextCase{3, 2, 1, 0, "Pixel Size : 3 x 2 (greyscale, 1 bit)"},
                      InfoTextCase{3, 2, 8, 4, "Pixel Size : 3 x 2 (greyscale + alpha, 8 bit)"},
                      InfoTextCase{3, 2, 8, 5, "Pixel Size : 3 x 2 (colour type 5, 8 bit)"},
                      // PNG's largest size, and beyond it (not shown as a negative number)
                      InfoTextCase{0x7FFFFFFF, 0x80000000, 8, 2,
                                   "Pixel Size : 2147483647 x 0 (RGB, 8 bit)"}));

TEST(GetCommentTest, OtherFormatsAndHeadersCutShortAreRefused) {
    // 32 bytes is one short of Head()'s 33, so IHDR's CRC is incomplete; 16 bytes satisfy
    // IsSupported but not GetComment, which needs the whole header.
    for (const Bytes& image :
         {Cut(TinyPng(), 32), Cut(TinyPng(), 16), FromText("GIF89a and more bytes to read"),
          Join({Signature(), Idat(), Iend()})}) {
        EXPECT_EQ(GetCommentOf(image).result, CPI_ERR_FORMAT) << image.size();
    }
    HLOCAL comment = nullptr;
    HLOCAL info = nullptr;
    // A null image with size 0 is a format error too.
    EXPECT_EQ(Plugin().GetComment(nullptr, nullptr, 0, &comment, &info), CPI_ERR_FORMAT);
}

// ---- WriteComment --------------------------------------------------------------------

struct WriteCase {
    const char* name;
    Bytes image;
    std::string text;
    // The whole file expected, byte for byte.
    Bytes expected;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class WriteCommentTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteCommentTest, ReplacesOnlyTheLastCommentChunk) {
    const WriteCase& c = GetParam();
    Bytes written;
    ASSERT_EQ(WriteCommentOf(c.image, FromText(c.text), &written), CPI_OK);
    EXPECT_EQ(written, c.expected);
}

// A 2 x 2 header with bit depth 1 and colour type 3 (palette), so a PLTE chunk must follow and an
// inserted comment goes before it.
Bytes PaletteHead() {
    return Join({Signature(), Ihdr(2, 2, 1, 3)});
}

// With no comment, a tEXt goes right after IHDR, before PLTE or any other chunk; the last valid
// comment is replaced where it stands, keyword spelt "Comment", its type chosen by the text, so
// zTXt turns into tEXt and compressed iTXt into uncompressed iTXt without a language tag. Empty
// text removes it, or changes nothing when there is none. A chunk with a bad CRC or over the cap
// is kept and counts as no comment. Everything after IEND, and an image cut short, is copied
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteCommentTest,
    ::testing::Values(
        WriteCase{"insert_after_ihdr", TinyPng(), "Hello", Join({Head(), Text("Comment", "Hello"), Body()})},
        WriteCase{"insert_before_plte", Join({PaletteHead(), Plte(), Body()}), "p",
                  Join({PaletteHead(), Text("Comment", "p"), Plte(), Body()})},
        WriteCase{"insert_before_title", Join({Head(), Text("Title", "t"), Body()}), "c",
                  Join({Head(), Text("Comment", "c"), Text("Title", "t"), Body()})},
        WriteCase{"replace_in_place",
                  Join({Head(), Idat(), Text("Comment", "old"), Text("Title", "t"), Iend()}), "new",
                  Join({Head(), Idat(), Text("Comment", "new"), Text("Title", "t"), Iend()})},
        WriteCase{"replace_ztxt", Join({Head(), Ztxt("Comment", "old"), Body()}), "new",
                  Join({Head(), Text("Comment", "new"), Body()})},
        WriteCase{"replace_itxt_with_utf8", Join({Head(), Itxt("Comment", "old", true, "en"), Body()}),
                  kJapanese, Join({Head(), Itxt("Comment", kJapanese, false), Body()})},
        WriteCase{"remove", Join({Head(), Text("Title", "t"), Text("Comment", "old"), Body()}), "",
                  Join({Head(), Text("Title", "t"), Body()})},
        WriteCase{"empty_text_without_comment_changes_nothing", TinyPng(), "", TinyPng()},
        WriteCase{"replace_second_of_two",
                  Join({Head(), Text("Comment", "first"), Idat(), Text("Comment", "2"), Iend()}), "third",
                  Join({Head(), Text("Comment", "first"), Idat(), Text("Comment", "third"), Iend()})},
        WriteCase{"clear_second_of_two",
                  Join({Head(), Text("Comment", "first"), Idat(), Text("Comment", "2"), Iend()}), "",
                  Join({Head(), Text("Comment", "first"), Idat(), Iend()})},
        // the comment under a keyword in lower case is replaced in place, spelt "Comment"
        WriteCase{"replace_lower_case_keyword",
                  Join({Head(), Idat(), Text("comment", "old"), Text("create-date", "2009"), Iend()}), "new",
                  Join({Head(), Idat(), Text("Comment", "new"), Text("create-date", "2009"), Iend()})},
        // a chunk with a wrong CRC is kept as it is
        WriteCase{"bad_crc_kept", Join({Head(), Idat(), WithBadCrc(Text("Comment", "bad")), Iend()}), "new",
                  Join({Head(), Text("Comment", "new"), Idat(), WithBadCrc(Text("Comment", "bad")), Iend()})},
        WriteCase{"bad_crc_last_kept",
                  Join({Head(), Text("Comment", "good"), WithBadCrc(Text("Comment", "bad")), Body()}), "new",
                  Join({Head(), Text("Comment", "new"), WithBadCrc(Text("Comment", "bad")), Body()})},
        WriteCase{"bomb_kept", Join({Head(), Idat(), ZtxtOfZeros((size_t{1} << 20) + 1), Iend()}), "new",
                  Join({Head(), Text("Comment", "new"), Idat(), ZtxtOfZeros((size_t{1} << 20) + 1), Iend()})},
        // whatever follows IEND is copied byte for byte and never replaced
        WriteCase{"replace_before_trailing_data",
                  Join({Head(), Text("Comment", "old"), Body(), FromText("trailer")}), "new",
                  Join({Head(), Text("Comment", "new"), Body(), FromText("trailer")})},
        WriteCase{"insert_before_trailing_comment", Join({TinyPng(), Text("Comment", "x")}), "new",
                  Join({Head(), Text("Comment", "new"), Body(), Text("Comment", "x")})},
        WriteCase{"second_png_untouched", Join({TinyPng(), Head(), Text("Comment", "2nd"), Body()}), "new",
                  Join({Head(), Text("Comment", "new"), Body(), Head(), Text("Comment", "2nd"), Body()})},
        // an image cut short is copied as it is
        WriteCase{"cut_idat_kept", Join({Head(), Cut(Idat(), 10)}), "c",
                  Join({Head(), Text("Comment", "c"), Cut(Idat(), 10)})}),
    [](const auto& info) { return std::string(info.param.name); });

// The chunk type follows the text: tEXt for ASCII, iTXt for UTF-8 with other
// characters, and tEXt holding the bytes as given for anything else.
struct EncodingCase {
    const char* name;
    std::string text;
    // True when the text is expected in an iTXt chunk rather than tEXt.
    bool international;
};

void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.name;
}

class ChunkTypeTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(ChunkTypeTest, FollowsTheText) {
    const EncodingCase& c = GetParam();
    Bytes written;
    ASSERT_EQ(WriteCommentOf(TinyPng(), FromText(c.text), &written), CPI_OK);
    // Uncompressed iTXt without language tag or translated keyword for UTF-8 beyond ASCII,
    // otherwise tEXt; reading back must give the same bytes either way.
    Bytes chunk = c.international ? Itxt("Comment", c.text, false) : Text("Comment", c.text);
    EXPECT_EQ(written, Join({Head(), chunk, Body()}));
    EXPECT_EQ(GetCommentOf(written).comment, FromText(c.text));
}

// ASCII with CR, LF, 0x01 and 0x7F stays tEXt. Two-, three- and four-byte UTF-8 up to the largest
// code point goes to iTXt; overlong forms, a surrogate, a code point past the largest, a sequence
// cut short at the end and a lone continuation byte are not UTF-8 and fall back to tEXt.
INSTANTIATE_TEST_SUITE_P(
    Texts, ChunkTypeTest,
    ::testing::Values(EncodingCase{"ascii", "Kyoto, 2024\r\nline two\x01\x7F", false},
                      EncodingCase{"japanese", kJapanese, true},
                      EncodingCase{"latin_in_utf8", "caf\xC3\xA9", true},
                      EncodingCase{"four_byte_sequence", "\xF0\x9F\x98\x80", true},
                      EncodingCase{"largest_code_point", "\xF4\x8F\xBF\xBF", true},
                      EncodingCase{"latin1", "caf\xE9", false},
                      EncodingCase{"shift_jis", "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD", false},
                      EncodingCase{"overlong_slash", "\xC0\xAF", false},
                      EncodingCase{"overlong_three_bytes", "\xE0\x80\xAF", false},
                      EncodingCase{"surrogate", "\xED\xA0\x80", false},
                      EncodingCase{"above_largest_code_point", "\xF4\x90\x80\x80", false},
                      EncodingCase{"cut_sequence", "ok \xE3\x81", false},
                      EncodingCase{"lone_continuation", "\x80", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Set, then clear: a file without a comment comes back byte for byte.
TEST(WriteCommentTest, SetThenClearRestoresTheFile) {
    // Each image starts without a comment, so clearing must give back the exact input: the
    // inserted chunk is the only change, also with a palette, trailing bytes or a second PNG after
    // IEND.
    for (const Bytes& image : {TinyPng(), Join({PaletteHead(), Plte(), Text("Title", "t"), Body()}),
                               Join({TinyPng(), FromText("trailing bytes")}), Join({TinyPng(), TinyPng()})}) {
        // One text each for tEXt, iTXt and tEXt holding raw non-UTF-8 bytes.
        for (const std::string& text : {std::string("plain"), kJapanese, std::string("caf\xE9")}) {
            Bytes withComment;
            ASSERT_EQ(WriteCommentOf(image, FromText(text), &withComment), CPI_OK);
            EXPECT_EQ(GetCommentOf(withComment).comment, FromText(text));
            Bytes cleared;
            ASSERT_EQ(WriteCommentOf(withComment, {}, &cleared), CPI_OK);
            EXPECT_EQ(cleared, image);
        }
    }
}

TEST(WriteCommentTest, ArbitraryBytesRoundTripExactly) {
    // A fixed seed keeps the texts the same on every run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(1, 255); // a zero byte ends a text
    // Starting from a zTXt comment, each write replaces the previous comment rather than inserting
    // one.
    Bytes image = Join({Head(), Ztxt("Comment", "start"), Body()});
    for (size_t length : {1u, 2u, 79u, 80u, 4096u, 70000u}) {
        Bytes text(length);
        for (auto& b : text)
            b = static_cast<unsigned char>(byte(rng));
        Bytes written;
        ASSERT_EQ(WriteCommentOf(image, text, &written), CPI_OK);
        EXPECT_EQ(GetCommentOf(written).comment, text) << length;
        image = written; // the next text replaces this one
    }
}

// A textLength beyond the text's zero byte writes the text only.
TEST(WriteCommentTest, TextLengthIsClampedToTheText) {
    Bytes image = TinyPng();
    std::string path = TempFile("out.png");
    const char text[] = "abc\0def";
    ASSERT_EQ(Plugin().WriteComment(nullptr, path.c_str(), image.data(), static_cast<int32_t>(image.size()),
                                    text, 7),
              CPI_OK);
    // Only "abc" is written, as tEXt right after IHDR.
    EXPECT_EQ(ReadFile(path), Join({Head(), Text("Comment", "abc"), Body()}));
}

TEST(WriteCommentTest, OtherFormatsAndHeadersCutShortCreateNoFile) {
    // Each is refused before a file is created; WriteCommentOf's TempFile removed any earlier
    // out.png, so the check sees only this call. The 32-byte cut that GetComment calls a format
    // error is a write error here.
    for (const Bytes& image :
         {Cut(TinyPng(), 32), FromText("GIF89a and some more bytes"), Join({Signature(), Idat(), Iend()})}) {
        Bytes written;
        EXPECT_EQ(WriteCommentOf(image, FromText("x"), &written), CPI_ERR_WRITE) << image.size();
        EXPECT_FALSE(FileExists(TempDirectory() + "/out.png"));
    }
}

TEST(WriteCommentTest, UncreatableFileIsAWriteError) {
    Bytes image = TinyPng();
    // missing-dir is never created, so the output file cannot be opened.
    std::string path = TempDirectory() + "/missing-dir/out.png";
    EXPECT_EQ(Plugin().WriteComment(nullptr, path.c_str(), image.data(), static_cast<int32_t>(image.size()),
                                    "x", 1),
              CPI_ERR_WRITE);
}

// Every cut of a valid file: both functions stay inside the (exactly sized)
// image. From the whole IHDR on, the file is read, a comment chunk counts only
// when it is whole, and a file written from the cut image carries the new comment.
TEST(WriteCommentTest, ImageCutShortAnywhereIsHandledSafely) {
    const Bytes first = Join({Head(), Text("Comment", "first")});
    // first ends with the first comment; last ends with the iTXt comment; whole adds IEND and
    // bytes after it.
    const Bytes last = Join({first, Ztxt("Title", "t"), Idat(), Itxt("Comment", kJapanese, true, "ja", "x")});
    const Bytes whole = Join({last, Iend(), FromText("after the end")});
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        Bytes image = Cut(whole, cut);
        // Head() is 33 bytes; any shorter cut is refused by both calls.
        const bool handled = cut >= Head().size();
        CommentResult read = GetCommentOf(image);
        ASSERT_EQ(read.result, handled ? CPI_OK : CPI_ERR_FORMAT);
        // From last.size() on the iTXt is whole and wins, from first.size() the tEXt counts, and
        // before that no comment, so a chunk cut partway is ignored; e.g. cut = first.size() - 1
        // expects "".
        const std::string expected = cut >= last.size() ? kJapanese : cut >= first.size() ? "first" : "";
        EXPECT_EQ(read.comment, FromText(expected));
        Bytes written;
        ASSERT_EQ(WriteCommentOf(image, FromText("new"), &written), handled ? CPI_OK : CPI_ERR_WRITE);
        if (handled) {
            // A file written from any handled cut must read back with the new comment.
            EXPECT_EQ(GetCommentOf(written).comment, FromText("new"));
        }
    }
}

} // namespace
