// The jpeg plug-in through its five exports, loaded from bin/jpeg.cpi.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "jpeg_fixtures.h"
#include "jpeg_module.h"
#include "scripted_ui.h"

using namespace jpegtest;

namespace {

// The text expected from info index 1 and as the about box's message; it is checked on its own
// further down.
const char kDescription[] = "JPEG(JFIF/Exif) Comment Plug-In ver.1.20 (C) Tessane project";

// ---- GetPluginInfo -------------------------------------------------------------

struct InfoCase {
    // Which info string to ask for; indexes 0 to 3 are known, and anything else is refused.
    uint32_t index;
    // Buffer size passed to GetPluginInfo; the text received holds at most size minus two
    // characters, so 10 gives the eight characters "JPEG(JFI" and 2 gives nothing.
    int32_t size;
    // Expected buffer contents, and also the expected return value through its length.
    std::string text;
};

// Names each instance by index and size in gtest output, e.g. "1/10".
void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.index << "/" << c.size; }

class GetPluginInfoTest : public ::testing::TestWithParam<InfoCase> {};

// The buffer is pre-filled with 'x' so the checks only pass on bytes the plug-in wrote: the count
// returned equals the expected text's length, the text ends at its first zero byte, and
// buffer[size] holds a zero byte.
TEST_P(GetPluginInfoTest, CopiesAtMostSizeMinusTwoCharacters) {
    const InfoCase& c = GetParam();
    char buffer[CPI_INFO_CAPACITY + 1];
    std::memset(buffer, 'x', sizeof buffer);
    int32_t result = Plugin().GetPluginInfo(c.index, buffer, c.size);
    EXPECT_EQ(result, static_cast<int32_t>(c.text.size()));
    EXPECT_EQ(std::string(buffer), c.text);
    EXPECT_EQ(buffer[c.size], '\0');
}

INSTANTIATE_TEST_SUITE_P(Texts, GetPluginInfoTest,
                         ::testing::Values(InfoCase{0, 64, "CPI1"}, InfoCase{1, 64, kDescription},
                                           InfoCase{1, 10, "JPEG(JFI"}, InfoCase{2, 64, "*.jpg;*.jpeg"},
                                           InfoCase{3, 64, "JPEG Image"}, InfoCase{3, 2, ""}));

// Indexes past 3, including ones with the high bit set, return 0 and leave every byte, the extra
// one included, still 'x'.
TEST(GetPluginInfoTest, UnknownIndexLeavesTheBufferAlone) {
    for (uint32_t index : {4u, 0x80000000u, 0xFFFFFFFFu}) {
        char buffer[CPI_INFO_CAPACITY + 1];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(Plugin().GetPluginInfo(index, buffer, CPI_INFO_CAPACITY), 0);
        EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'x'));
    }
}

// The full description must survive a 64-byte buffer, which keeps at most 64 - 2 = 62 characters,
// so the literal may not exceed 62 characters.
TEST(GetPluginInfoTest, DescriptionArrivesWhole) {
    EXPECT_EQ(std::string(kDescription).rfind("JPEG(JFIF/Exif) Comment Plug-In ver.1.20", 0), 0u);
    EXPECT_LE(std::strlen(kDescription), 62u);
}

// ---- ConfigurationDlg ------------------------------------------------------------

TEST(ConfigurationDlgTest, OffersTheAboutBoxOnly) {
    // Collects the message boxes the plug-in shows, read back through MessageBoxes(); none are
    // expected in this test.
    tsntest::ScriptedUi ui;
    // The flags query reports only the about box; the settings request and the unknown modes 3 and
    // -1 all return CPI_ERR_PLUGIN.
    EXPECT_EQ(Plugin().ConfigurationDlg(nullptr, CPI_CONFIG_FLAGS), CPI_FLAG_ABOUT);
    EXPECT_EQ(Plugin().ConfigurationDlg(nullptr, CPI_CONFIG_SETTINGS), CPI_ERR_PLUGIN);
    EXPECT_EQ(Plugin().ConfigurationDlg(nullptr, 3), CPI_ERR_PLUGIN);
    EXPECT_EQ(Plugin().ConfigurationDlg(nullptr, -1), CPI_ERR_PLUGIN);
    EXPECT_TRUE(ui.MessageBoxes().empty());
}

TEST(ConfigurationDlgTest, AboutBoxShowsTheDescription) {
    tsntest::ScriptedUi ui;
    // Only its address matters: the window handle passed in must come back unchanged as the box's
    // owner.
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

TEST(IsSupportedTest, AnswersZeroForJfifAndExifOnly) {
    Bytes jfif = BaselineJfif();
    Bytes exif = Join({Soi(), App1Exif(500), Eoi()});
    Bytes gif = FromText("GIF89a\x10\x00\x10\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x3b");
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1};
    Bytes dqtFirst = Join({Soi(), Dqt(), App0Jfif()});
    // One byte short of the 20 that SOI plus a minimal JFIF APP0 take, so it is refused although
    // it starts like a JFIF file.
    Bytes short19(jfif.begin(), jfif.begin() + 19);
    // IsSupported answers 0 for a file it takes and -1 otherwise.
    auto ask = [](const Bytes& b) { return Plugin().IsSupported(b.data(), static_cast<int32_t>(b.size())); };
    EXPECT_EQ(ask(jfif), 0);
    EXPECT_EQ(ask(exif), 0);
    EXPECT_EQ(ask(gif), -1);
    EXPECT_EQ(ask(png), -1);
    EXPECT_EQ(ask(dqtFirst), -1);
    EXPECT_EQ(ask(short19), -1);
    // A null image with size 0 is refused rather than read.
    EXPECT_EQ(Plugin().IsSupported(nullptr, 0), -1);
}

// ---- GetComment --------------------------------------------------------------------

TEST(GetCommentTest, DescribesAnExifBaselineFile) {
    // 2 + (828 + 2) + DQT 69 + SOF0 19 + SOS 14 + data 14 + EOI 2 = 950 bytes
    Bytes image = Join({Soi(), App1Exif(828), Dqt(), Frame(0xC0, 640, 480), Sos(), EntropyData(), Eoi()});
    // Confirms the fixtures add up to the sum above, so the "950 byte" in the info text is the
    // real file size.
    ASSERT_EQ(image.size(), 950u);
    CommentResult r = GetCommentOf(image);
    EXPECT_EQ(r.result, CPI_OK);
    // A file without a COM segment still returns CPI_OK and the info text.
    EXPECT_FALSE(r.hasComment) << "no COM segment: the comment handle stays null";
    // Three CRLF-separated lines: the kind (Exif from APP1), the SOF0 width x height, and the
    // total image size.
    EXPECT_EQ(r.info, "JPEG(Exif) Image\r\nPixel Size : 640 x 480\r\nFile Size  : 950 byte");
}

TEST(GetCommentTest, DescribesAProgressiveJfifFile) {
    // SOF2 (0xC2) makes the kind read "Progressive"; the COM text comes back in the comment
    // handle.
    Bytes image = Join({Soi(), App0Jfif(), Com("hi"), Frame(0xC2, 1024, 768), Sos(), EntropyData(), Eoi()});
    CommentResult r = GetCommentOf(image);
    EXPECT_EQ(r.result, CPI_OK);
    EXPECT_EQ(r.comment, FromText("hi"));
    EXPECT_EQ(r.info, "Progressive JPEG(JFIF) Image\r\nPixel Size : 1024 x 768\r\nFile Size  : " +
                          std::to_string(image.size()) + " byte");
}

TEST(GetCommentTest, UnknownFrameTypeGivesZeroSize) {
    // 2 + 18 + 19 + 2 = 41 bytes; SOF1 (0xC1) is not read for dimensions, so the size shows 0 x 0.
    Bytes image = Join({Soi(), App0Jfif(), Frame(0xC1, 10, 10), Eoi()}); // 41 bytes
    EXPECT_EQ(GetCommentOf(image).info, "JPEG(JFIF) Image\r\nPixel Size : 0 x 0\r\nFile Size  : 41 byte");
}

TEST(GetCommentTest, EmptyCommentSegmentGivesABlockOfOneZeroByte) {
    // A COM whose length field is 2 still produces a comment handle, unlike no COM at all; its
    // contents read back empty.
    CommentResult r = GetCommentOf(Join({Soi(), App0Jfif(), Com(""), Eoi()}), 0);
    EXPECT_EQ(r.result, CPI_OK);
    EXPECT_TRUE(r.hasComment);
    EXPECT_TRUE(r.comment.empty());
}

TEST(GetCommentTest, BlockHoldsZeroBytesInsideTheComment) {
    // Seven bytes with a zero in the middle: the comment block carries all seven rather than
    // stopping at the zero.
    std::string text("one\0two", 7);
    CommentResult r = GetCommentOf(Join({Soi(), App0Jfif(), Com(text), Eoi()}), 7);
    EXPECT_EQ(r.comment, FromText(text));
}

// An image whose first segment is DQT is refused with CPI_ERR_FORMAT, and neither output handle is
// set.
TEST(GetCommentTest, OtherFormatsAreRefusedWithoutHandles) {
    Bytes dqtFirst = Join({Soi(), Dqt(), App0Jfif(), Eoi()});
    HLOCAL comment = nullptr;
    HLOCAL info = nullptr;
    EXPECT_EQ(Plugin().GetComment(nullptr, dqtFirst.data(), static_cast<int32_t>(dqtFirst.size()), &comment, &info),
              CPI_ERR_FORMAT);
    EXPECT_EQ(comment, nullptr);
    EXPECT_EQ(info, nullptr);
    // A null image with size 0 is refused in the same way.
    EXPECT_EQ(Plugin().GetComment(nullptr, nullptr, 0, &comment, &info), CPI_ERR_FORMAT);
}

// ---- WriteComment --------------------------------------------------------------------

struct WriteCase {
    // Becomes the instance's name through the generator lambda at the end of the instantiation.
    const char* name;
    Bytes image;
    // Text to write; an empty one asks for the comment to be removed.
    std::string text;
    // Exact bytes the output file must hold.
    Bytes expected;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WriteCommentTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteCommentTest, ReplacesOnlyTheLastCommentSegment) {
    const WriteCase& c = GetParam();
    Bytes written;
    ASSERT_EQ(WriteCommentOf(c.image, FromText(c.text), &written), CPI_OK);
    EXPECT_EQ(written, c.expected);
}

// BaselineJfif() equals Head() followed by Body(), as the expected outputs below assume; a new
// comment goes between the two.
Bytes Head() { return Join({Soi(), App0Jfif()}); }
Bytes Body() { return Join({Dqt(), Frame(0xC0, 640, 480), Dht(), Sos(), EntropyData(), Eoi()}); }

// Without a COM, the new one follows the first segment, whether JFIF APP0, Exif APP1 or APP0 with
// a thumbnail; with COMs, the last one is replaced or, for empty text, dropped, even when it
// follows EOI; a COM belonging to a second JPEG stays untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteCommentTest,
    ::testing::Values(
        // no COM: the new one goes at offset 20, right after APP0
        WriteCase{"insert_after_app0", BaselineJfif(), "Hello", Join({Head(), Com("Hello"), Body()})},
        WriteCase{"insert_after_exif_app1", Join({Soi(), App1Exif(500), Body()}), "x",
                  Join({Soi(), App1Exif(500), Com("x"), Body()})},
        WriteCase{"insert_after_thumbnail", Join({Soi(), App0Jfif(2, 2), Body()}), "t",
                  Join({Soi(), App0Jfif(2, 2), Com("t"), Body()})},
        WriteCase{"replace_one", Join({Head(), Dqt(), Com("old text"), Body()}), "new",
                  Join({Head(), Dqt(), Com("new"), Body()})},
        WriteCase{"remove_one", Join({Head(), Com("old"), Body()}), "", Join({Head(), Body()})},
        WriteCase{"empty_text_without_comment_changes_nothing", BaselineJfif(), "", BaselineJfif()},
        WriteCase{"replace_second_of_two", Join({Head(), Com("first"), Dqt(), Com("second"), Body()}), "third",
                  Join({Head(), Com("first"), Dqt(), Com("third"), Body()})},
        WriteCase{"clear_second_of_two", Join({Head(), Com("first"), Dqt(), Com("second"), Body()}), "",
                  Join({Head(), Com("first"), Dqt(), Body()})},
        WriteCase{"replace_after_eoi", Join({Head(), Body(), Com("tail")}), "new tail",
                  Join({Head(), Body(), Com("new tail")})},
        // whatever follows the image's end is copied byte for byte
        WriteCase{"replace_before_appended_video", Join({Head(), Com("old"), Body(), VideoLikeData()}), "new",
                  Join({Head(), Com("new"), Body(), VideoLikeData()})},
        WriteCase{"insert_before_appended_video", Join({Head(), Body(), VideoLikeData()}), "new",
                  Join({Head(), Com("new"), Body(), VideoLikeData()})},
        WriteCase{"clear_before_appended_video", Join({Head(), Com("old"), Body(), VideoLikeData()}), "",
                  Join({Head(), Body(), VideoLikeData()})},
        WriteCase{"second_jpeg_untouched", Join({Head(), Body(), Head(), Com("second"), Body()}), "new",
                  Join({Head(), Com("new"), Body(), Head(), Com("second"), Body()})},
        // an image cut short inside its scan data is copied as it is
        WriteCase{"truncated_scan_kept", Join({Head(), Dqt(), Sos(), {0x12, 0xFF}}), "c",
                  Join({Head(), Com("c"), Dqt(), Sos(), {0x12, 0xFF}})}),
    [](const auto& info) { return std::string(info.param.name); });

// Removing the last of two adjacent comments leaves the first as the last, which GetComment then
// reports.
TEST(WriteCommentTest, ClearingTheSecondOfTwoCommentsRevealsTheFirst) {
    Bytes written;
    ASSERT_EQ(WriteCommentOf(Join({Head(), Com("first"), Com("second"), Body()}), {}, &written), CPI_OK);
    EXPECT_EQ(GetCommentOf(written).comment, FromText("first"));
}

// Set, then clear: a file without a comment comes back byte for byte, whatever
// follows its end.
TEST(WriteCommentTest, SetThenClearRestoresTheFile) {
    // Three tails after the image: video-like data, a whole second JPEG, and FF FE 00, which
    // starts like a COM marker but has no complete length field.
    for (const Bytes& image : {Join({BaselineJfif(), VideoLikeData()}), Join({BaselineJfif(), BaselineJfif()}),
                               Join({Head(), Body(), {0xFF, 0xFE, 0x00}})}) {
        Bytes withComment;
        ASSERT_EQ(WriteCommentOf(image, FromText("motion photo"), &withComment), CPI_OK);
        EXPECT_EQ(GetCommentOf(withComment).comment, FromText("motion photo"));
        Bytes cleared;
        ASSERT_EQ(WriteCommentOf(withComment, {}, &cleared), CPI_OK);
        // Writing "motion photo" and then clearing it must give back the original bytes exactly,
        // tail included.
        EXPECT_EQ(cleared, image);
    }
}

// The output file may exist already and be longer than the new image: none of
// its old bytes may be left behind.
TEST(WriteCommentTest, LongerFileAtTheOutputNameKeepsNothingOfItsOwn) {
    Bytes first;
    // Writes a 5000-byte comment first, so the second, shorter write lands on a longer file
    // already at the output name.
    ASSERT_EQ(WriteCommentOf(BaselineJfif(), FromText(std::string(5000, 'x')), &first), CPI_OK);
    Bytes second;
    ASSERT_EQ(WriteCommentOf(BaselineJfif(), FromText("short"), &second), CPI_OK);
    // Any leftover bytes from the first write would make this comparison fail.
    EXPECT_EQ(second, Join({Head(), Com("short"), Body()}));
}

TEST(WriteCommentTest, LongTextsAreCutToOneSegment) {
    // 65533 is the largest payload: length field 65533 + 2 = 65535, plus 4 bytes of marker and
    // length; longer texts are cut to that size.
    for (size_t length : {65533u, 65534u, 70000u}) {
        SCOPED_TRACE(length);
        Bytes text(length);
        for (size_t i = 0; i < length; ++i)
            text[i] = static_cast<unsigned char>('A' + i % 26);
        Bytes written;
        ASSERT_EQ(WriteCommentOf(BaselineJfif(), text, &written), CPI_OK);
        ASSERT_EQ(written.size(), BaselineJfif().size() + 4 + 65533);
        // The COM marker lands at offset 20, right after SOI and APP0, so offsets 22 and 23 are
        // its length field.
        EXPECT_EQ(written[22], 0xFF); // S = 65535
        EXPECT_EQ(written[23], 0xFF);
        text.resize(65533);
        EXPECT_EQ(GetCommentOf(written, 65533).comment, text);
    }
}

TEST(WriteCommentTest, OtherFormatsCreateNoFile) {
    // The first 19 bytes of a valid JFIF file: refused like the DQT-first file and the GIF.
    Bytes jfif19 = BaselineJfif();
    jfif19.resize(19);
    for (const Bytes& image : {Join({Soi(), Dqt(), App0Jfif(), Eoi()}), FromText("GIF89a and some more bytes"), jfif19}) {
        Bytes written;
        EXPECT_EQ(WriteCommentOf(image, FromText("x"), &written), CPI_ERR_WRITE);
        // A refused image must leave no output file behind.
        EXPECT_FALSE(FileExists(TempDirectory() + "/out.jpg"));
    }
}

// A first segment whose length field points past the end, or ends inside the
// identifier the file is known by, leaves no sound place for the comment: the
// writer refuses instead of copying bytes that are not there or splitting
// that segment. Reading such a file is still fine.
struct BrokenFirstSegment {
    // Chooses an Exif APP1 first segment instead of JFIF APP0.
    bool exif;
    // Replaces the first segment's two-byte length field; it counts itself, so JFIF "JFIF\0" needs
    // at least 2 + 5 = 7 and Exif "Exif\0\0" at least 2 + 6 = 8, which makes 6 and 7 too short.
    int lengthField;
};

void PrintTo(const BrokenFirstSegment& c, std::ostream* os) { *os << (c.exif ? "exif " : "jfif ") << c.lengthField; }

class BrokenFirstSegmentTest : public ::testing::TestWithParam<BrokenFirstSegment> {};

TEST_P(BrokenFirstSegmentTest, IsRefusedWithoutAFile) {
    Bytes image = Join({Soi(), GetParam().exif ? App1Exif(40) : App0Jfif(), Com("old"), Eoi()});
    // Offsets 4 and 5 follow the two bytes of SOI and the two of the APP marker; the field is
    // big-endian.
    image[4] = static_cast<unsigned char>(GetParam().lengthField >> 8); // first segment's length field
    image[5] = static_cast<unsigned char>(GetParam().lengthField & 0xFF);
    // Both setting a text and clearing one are refused.
    for (const char* text : {"x", ""}) {
        Bytes written;
        EXPECT_EQ(WriteCommentOf(image, FromText(text), &written), CPI_ERR_WRITE);
        EXPECT_FALSE(FileExists(TempDirectory() + "/out.jpg"));
    }
    // GetComment still accepts the same damaged image.
    EXPECT_EQ(GetCommentOf(image).result, CPI_OK);
}

INSTANTIATE_TEST_SUITE_P(LengthFields, BrokenFirstSegmentTest,
                         ::testing::Values(BrokenFirstSegment{false, 0x0110}, BrokenFirstSegment{false, 0xFFFF},
                                           BrokenFirstSegment{false, 0}, BrokenFirstSegment{false, 1},
                                           BrokenFirstSegment{false, 2}, BrokenFirstSegment{false, 6},
                                           BrokenFirstSegment{true, 0xFFFF}, BrokenFirstSegment{true, 2},
                                           BrokenFirstSegment{true, 7}));

// The shortest first segments that still hold their identifier take a comment.
TEST(WriteCommentTest, FirstSegmentHoldingJustItsIdentifierTakesAComment) {
    for (bool exif : {false, true}) {
        SCOPED_TRACE(exif);
        // Segment() gives the length fields 7 and 8, the smallest that hold each identifier.
        Bytes first = exif ? Segment(0xE1, {'E', 'x', 'i', 'f', 0, 0}) : Segment(0xE0, {'J', 'F', 'I', 'F', 0});
        Bytes image = Join({Soi(), first, Dqt(), Frame(0xC0, 640, 480), Eoi()});
        Bytes written;
        ASSERT_EQ(WriteCommentOf(image, FromText("c"), &written), CPI_OK);
        // Skips SOI (2 bytes) and the whole first segment; the comment must be inserted right
        // there.
        Bytes tail(image.begin() + static_cast<std::ptrdiff_t>(2 + first.size()), image.end());
        EXPECT_EQ(written, Join({Soi(), first, Com("c"), tail}));
    }
}

// A textLength beyond the text's zero byte writes the text only.
TEST(WriteCommentTest, TextLengthIsClampedToTheText) {
    Bytes image = BaselineJfif();
    std::string path = TempFile("out.jpg");
    // The zero byte at offset 3 ends the text, so only "abc" reaches the COM segment although
    // textLength is 7.
    const char text[] = "abc\0def";
    ASSERT_EQ(Plugin().WriteComment(nullptr, path.c_str(), image.data(), static_cast<int32_t>(image.size()), text, 7),
              CPI_OK);
    EXPECT_EQ(ReadFile(path), Join({Head(), Com("abc"), Body()}));
}

TEST(WriteCommentTest, UncreatableFileIsAWriteError) {
    Bytes image = BaselineJfif();
    // The directory does not exist, so the output file cannot be created.
    std::string path = TempDirectory() + "/missing-dir/out.jpg";
    EXPECT_EQ(Plugin().WriteComment(nullptr, path.c_str(), image.data(), static_cast<int32_t>(image.size()), "x", 1),
              CPI_ERR_WRITE);
}

TEST(WriteCommentTest, ArbitraryBytesRoundTripExactly) {
    std::mt19937 rng(99);
    // Values 1 to 255 only, so each generated text keeps its full length.
    std::uniform_int_distribution<int> byte(1, 255); // a zero byte ends a text
    Bytes image = Join({Head(), Com("start"), Body()});
    // Lengths from one byte up to the 65533-byte maximum; each round replaces the previous
    // comment.
    for (size_t length : {1u, 2u, 255u, 256u, 257u, 4096u, 65533u}) {
        Bytes text(length);
        for (auto& b : text)
            b = static_cast<unsigned char>(byte(rng));
        Bytes written;
        ASSERT_EQ(WriteCommentOf(image, text, &written), CPI_OK);
        CommentResult r = GetCommentOf(written, static_cast<int32_t>(length));
        EXPECT_EQ(r.comment, text) << length;
        // The written file is the next round's input, so replacement is tested on the plug-in's
        // own output.
        image = written; // the next text replaces this one
    }
    EXPECT_EQ(GetCommentOf(image).result, CPI_OK);
}

// Every cut of a valid file: both functions stay inside the (exactly sized)
// image, and a file written from a cut image carries the new comment.
TEST(WriteCommentTest, ImageCutShortAnywhereIsHandledSafely) {
    // A COM before the image data and another after EOI; GetComment reports the last one,
    // "trailer", whenever a cut keeps it.
    Bytes whole = Join({Head(), Com("comment"), Body(), Com("trailer")});
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        Bytes image(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        // Drops spare capacity so the vector holds exactly the cut bytes, as the comment above
        // requires.
        image.shrink_to_fit();
        CommentResult r = GetCommentOf(image);
        // Below 20 bytes SOI and APP0 are incomplete, so reading gives CPI_ERR_FORMAT; from 20
        // bytes on it succeeds.
        EXPECT_EQ(r.result, cut < 20 ? CPI_ERR_FORMAT : CPI_OK);
        Bytes written;
        int32_t result = WriteCommentOf(image, FromText("new"), &written);
        EXPECT_EQ(result, cut < 20 ? CPI_ERR_WRITE : CPI_OK);
        if (result == CPI_OK) {
            // Whatever the cut removed, the written file's last comment is the one just set.
            EXPECT_EQ(GetCommentOf(written).comment, FromText("new"));
        }
    }
}

} // namespace
