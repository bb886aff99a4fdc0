// CGifReader: the walk over crafted streams.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "gif_fixtures.h"
#include "gif_reader.h"

using namespace giftest;

namespace {

// Expected outcome of one Scan. The defaults hold width 3, height 2, no colours and no comment,
// which is what most streams here give.
struct ScanCase {
    const char* name;
    Bytes image;
    int32_t result;
    // Filled by position after the result, so the NotGif cases pass 0, 0 to expect no width and no
    // height.
    int32_t width = 3, height = 2, colorCount = 0;
    std::optional<std::string> comment = std::nullopt; // nullopt: none recorded
    // commentPos is the offset of the comment's 0x21 introducer. commentBlockLength counts the
    // whole extension, from the introducer through the 0x00 terminator. For "TwoSubBlocks": 6
    // header bytes plus 7 screen bytes put it at 13, and its 9 bytes are the length.
    int32_t commentPos = 0, commentBlockLength = 0;
};

std::ostream& operator<<(std::ostream& out, const ScanCase& c) {
    return out << c.name;
}

// Packed 0xF7: a global table of 256 entries, so the first block is at 13 + 768 = 781.
Bytes Table256Then(Bytes rest) {
    // Width 3 and height 2 as in the other fixtures, followed by 768 table bytes of 0x11, three
    // for each of the 256 entries.
    Bytes screen = {0x03, 0x00, 0x02, 0x00, 0xF7, 0x00, 0x00};
    return Cat({kHeader89a, screen, Bytes(768, 0x11), rest});
}

const Bytes kTwoSubBlocks = {0x21, 0xFE, 0x02, 'a', 'b', 0x02, 'c', 'd', 0x00}; // 9 bytes

// Sets the comment fields after the first three, which the positional aggregate form would
// otherwise need in full.
ScanCase Comment(const char* name, Bytes image, int32_t result, std::string text, int32_t pos,
                 int32_t blockLength) {
    ScanCase c{name, std::move(image), result};
    c.comment = std::move(text);
    c.commentPos = pos;
    c.commentBlockLength = blockLength;
    return c;
}

// Used both by the GifScan cases and by the prefix test below, which cuts every one of these
// streams.
std::vector<ScanCase> ScanCases() {
    // Examples: "LastCommentWins" is at 13 + 5 + 15 = 33, past the five-byte comment "A" and the
    // 15-byte image. "EightBytes" gives width 3 but height 0, since the height bytes are missing.
    // An unknown label or a stray 0x00 gives ScanDamaged but keeps an earlier comment. A cut
    // comment is not recorded.
    return {
        {"Minimal89a", Minimal89a(), CGifReader::ScanTrailer},
        {"SevenBytesAreNoGif", Cat({kHeader89a, kTrailer}), CGifReader::NotGif, 0, 0},
        {"LowerCaseSignature", ToBytes("gif89a\x03\x00\x02\x00\x00\x00\x00;"), CGifReader::NotGif, 0, 0},
        {"UnknownVersion", ToBytes("GIF88a\x03\x00\x02\x00\x00\x00\x00;"), CGifReader::NotGif, 0, 0},
        {"Gif87aIsNotWalked", Cat({kHeader87a, kScreenTable2, CommentExtension("x"), kImage, kTrailer}),
         CGifReader::Gif87a, 3, 2, 2},
        {"Table256ResumesAt781", Table256Then(kTrailer), CGifReader::ScanTrailer, 3, 2, 256},
        {"GlobalTablePastEnd", Cat({kHeader89a, kScreenTable2}), CGifReader::ScanDamaged, 3, 2, 2},
        {"GlobalTableCut", Cat({kHeader89a, Bytes(kScreenTable2.begin(), kScreenTable2.end() - 1)}),
         CGifReader::ScanDamaged, 3, 2, 2},
        // 8 to 12 bytes: only the fields whose bytes are there are read.
        {"EightBytes", Cat({kHeader89a, {0x03, 0x00}}), CGifReader::ScanDamaged, 3, 0},
        {"TenBytes", Cat({kHeader89a, {0x03, 0x00, 0x02, 0x00}}), CGifReader::ScanDamaged},
        {"TwelveBytes87a", Cat({kHeader87a, {0x03, 0x00, 0x02, 0x00, 0x80, 0x00}}), CGifReader::Gif87a},
        {"ExtensionsAndLocalTable",
         Cat({kHeader89a, kScreenTable2, kApplication, kGraphicControl, kImageLocalTable, kPlainText,
              kTrailer}),
         CGifReader::ScanTrailer, 3, 2, 2},
        {"BytesAfterTrailer", Cat({Minimal89a(), {0x00, 0x21, 0x99}}), CGifReader::ScanTrailer},
        Comment("TwoSubBlocks", Cat({kHeader89a, kScreenNoTable, kTwoSubBlocks, kTrailer}),
                CGifReader::ScanTrailer, "abcd", 13, 9),
        Comment("EmptyComment", Cat({kHeader89a, kScreenNoTable, {0x21, 0xFE, 0x00}, kTrailer}),
                CGifReader::ScanTrailer, "", 13, 3),
        Comment(
            "LastCommentWins",
            Cat({kHeader89a, kScreenNoTable, CommentExtension("A"), kImage, CommentExtension("B"), kTrailer}),
            CGifReader::ScanTrailer, "B", 13 + 5 + 15, 5),
        Comment("BytesKeptAsTheyAre",
                Cat({kHeader89a, kScreenNoTable, CommentExtension(std::string("\0\xFF\r\n\x82\xA0", 6)),
                     kTrailer}),
                CGifReader::ScanTrailer, std::string("\0\xFF\r\n\x82\xA0", 6), 13, 10),
        Comment("UnknownLabelAfterComment",
                Cat({kHeader89a, kScreenNoTable, CommentExtension("kept"), {0x21, 0x02, 0x00}, kTrailer}),
                CGifReader::ScanDamaged, "kept", 13, 8),
        Comment("CutCommentLeavesEarlierOne",
                Cat({kHeader89a, kScreenNoTable, CommentExtension("one"), {0x21, 0xFE, 0x05, 't', 'w'}}),
                CGifReader::ScanDamaged, "one", 13, 7),
        {"CutCommentIsNotRecorded", Cat({kHeader89a, kScreenNoTable, {0x21, 0xFE, 0x02, 'a', 'b'}}),
         CGifReader::ScanDamaged},
        {"CutInImageData", Cat({kHeader89a, kScreenNoTable, Bytes(kImage.begin(), kImage.end() - 2)}),
         CGifReader::ScanDamaged},
        {"CutInLocalTable",
         Cat({kHeader89a, kScreenNoTable, Bytes(kImageLocalTable.begin(), kImageLocalTable.begin() + 15)}),
         CGifReader::ScanDamaged},
        {"StrayZeroBetweenBlocks",
         Cat({kHeader89a, kScreenNoTable, kGraphicControl, {0x00}, kImage, kTrailer}),
         CGifReader::ScanDamaged},
        {"NoTrailer", Cat({kHeader89a, kScreenNoTable, kImage}), CGifReader::ScanDamaged},
        {"IntroducerAtTheEnd", Cat({kHeader89a, kScreenNoTable, {0x21}}), CGifReader::ScanDamaged},
    };
}

// The image in a heap block of exactly its size, so ASan sees any read past it.
std::unique_ptr<unsigned char[]> ExactCopy(const Bytes& bytes, size_t size) {
    // size may be smaller than bytes.size(); only that prefix is copied, into a block of exactly
    // size bytes.
    std::unique_ptr<unsigned char[]> copy(new unsigned char[size]);
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size), copy.get());
    return copy;
}

// No plug-in needed: the reader is built straight over the bytes.
class GifScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(GifScan, RecordsWhatTheStreamHolds) {
    const ScanCase& c = GetParam();
    auto image = ExactCopy(c.image, c.image.size());
    CGifReader reader(image.get(), static_cast<int32_t>(c.image.size()));
    EXPECT_EQ(reader.Scan(), c.result);
    EXPECT_EQ(reader.Width(), c.width);
    EXPECT_EQ(reader.Height(), c.height);
    EXPECT_EQ(reader.ColorCount(), c.colorCount);
    // With no comment recorded, CommentLength is -1 and CommentPos 0.
    if (!c.comment) {
        EXPECT_EQ(reader.CommentLength(), -1);
        EXPECT_EQ(reader.CommentPos(), 0);
        return;
    }
    ASSERT_EQ(reader.CommentLength(), static_cast<int32_t>(c.comment->size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.CommentText()), c.comment->size()),
              *c.comment);
    // The text is followed by a NUL just past its length.
    EXPECT_EQ(reader.CommentText()[c.comment->size()], '\0');
    EXPECT_EQ(reader.CommentPos(), c.commentPos);
    EXPECT_EQ(reader.CommentBlockLength(), c.commentBlockLength);
}

INSTANTIATE_TEST_SUITE_P(Streams, GifScan, ::testing::ValuesIn(ScanCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every prefix of every stream gives a clean result, and a recorded comment
// extension lies wholly inside the prefix.
TEST(GifScanCut, EveryPrefixEndsCleanly) {
    // Walks every prefix of every ScanCases stream, including the uncut stream.
    for (const ScanCase& c : ScanCases()) {
        for (size_t cut = 0; cut <= c.image.size(); ++cut) {
            SCOPED_TRACE(std::string(c.name) + " cut at " + std::to_string(cut));
            auto image = ExactCopy(c.image, cut);
            CGifReader reader(image.get(), static_cast<int32_t>(cut));
            int32_t result = reader.Scan();
            // A cut stream must never be reported as an allocation failure.
            EXPECT_NE(result, CGifReader::NoMemory);
            if (cut < 8) {
                EXPECT_EQ(result, CGifReader::NotGif);
            }
            // Any recorded comment must end within the cut.
            if (reader.CommentLength() >= 0) {
                EXPECT_LE(reader.CommentPos() + reader.CommentBlockLength(), static_cast<int32_t>(cut));
            }
        }
    }
}

// Where the walk stopped decides where a new comment may go in a stream
// without its trailer.
// GIF87a streams are walked for this too, without reading their comments.
TEST(GifScanStop, NamesTheBlockWhereTheWalkStopped) {
    // 6 header + 7 screen + 15 image bytes, so the first block after the image starts at 28.
    const Bytes body = Cat({kScreenNoTable, kImage}); // blocks end at 28
    const Bytes head = Cat({kHeader89a, body});
    const Bytes head87a = Cat({kHeader87a, body});
    struct Case {
        Bytes image;
        int32_t stop;
        bool trailer;
    };
    // The walk stops at the first trailer, at an unknown extension, at a cut or stray block, or
    // where the blocks ran out, all at 28 here. A cut screen descriptor stops at 6. In the first
    // GIF87a case the five-byte comment is passed over, so the trailer is found at 33.
    const std::vector<Case> cases = {
        {Cat({head, kTrailer}), 28, true},                                // the trailer
        {Cat({head, kTrailer, {0x3B, 0x21}}), 28, true},                  // the first trailer
        {head, 28, false},                                                // ended between blocks
        {Cat({head, {0x21, 0x02, 0x00}, kTrailer}), 28, false},           // the unknown extension
        {Cat({head, Bytes(kImage.begin(), kImage.end() - 1)}), 28, false}, // the cut image
        {Cat({head, {0x00}}), 28, false},                                 // the stray byte
        {Cat({kHeader89a, {0x03, 0x00}}), 6, false},                      // the cut screen descriptor
        {Cat({head87a, CommentExtension("c"), kTrailer, {0x00}}), 33, true},
        {Cat({head87a, {0x21, 0x02, 0x00}, kTrailer}), 28, false},
    };
    for (const Case& c : cases) {
        CGifReader reader(c.image.data(), static_cast<int32_t>(c.image.size()));
        int32_t walk = reader.Scan();
        EXPECT_EQ(reader.StopPos(), c.stop) << "image of " << c.image.size() << " bytes";
        EXPECT_EQ(reader.TrailerFound(), c.trailer) << "image of " << c.image.size() << " bytes";
        // A GIF87a walk finds blocks but never records a comment.
        if (walk == CGifReader::Gif87a) {
            EXPECT_EQ(reader.CommentLength(), -1);
        }
    }
}

// CheckSignature reads only the first six bytes but still needs a length of at least 8; the two
// 0xEE bytes after the version do not matter. A null pointer or a negative length gives NotGif.
TEST(GifSignature, LooksAtTheFirstSixBytesOnly) {
    // Eight bytes are enough; nothing after the version is looked at.
    Bytes eight = Cat({kHeader89a, {0xEE, 0xEE}});
    EXPECT_EQ(CGifReader(eight.data(), 8).CheckSignature(), CGifReader::ScanTrailer);
    Bytes old = Cat({kHeader87a, {0xEE, 0xEE}});
    EXPECT_EQ(CGifReader(old.data(), 8).CheckSignature(), CGifReader::Gif87a);
    EXPECT_EQ(CGifReader(eight.data(), 7).CheckSignature(), CGifReader::NotGif);
    EXPECT_EQ(CGifReader(nullptr, 0).CheckSignature(), CGifReader::NotGif);
    EXPECT_EQ(CGifReader(eight.data(), -5).CheckSignature(), CGifReader::NotGif);
}

TEST(GifCopyComment, CutsToCapacityAndTerminates) {
    Bytes image = Cat({kHeader89a, kScreenNoTable, CommentExtension("hello"), kTrailer});
    CGifReader reader(image.data(), static_cast<int32_t>(image.size()));
    ASSERT_EQ(reader.Scan(), CGifReader::ScanTrailer);
    // Filled with 'x', so STREQ below passes only if CopyComment wrote a terminator.
    char buffer[8] = "xxxxxxx";
    // The capacity includes the terminator: capacity 3 copies "he" and returns 2, and capacity 6
    // fits all five bytes of "hello".
    EXPECT_EQ(reader.CopyComment(buffer, 3), 2);
    EXPECT_STREQ(buffer, "he");
    EXPECT_EQ(reader.CopyComment(buffer, 6), 5);
    EXPECT_STREQ(buffer, "hello");
}

} // namespace
