// libjpeg's opinion of what the plug-in reads and writes: real encoder output
// is described correctly, and writing a comment leaves every pixel as it was.
#include <gtest/gtest.h>

#include <string>

#include "jpeg_module.h"
#include "libjpeg_codec.h"

using namespace jpegtest;

namespace {

// Each case pairs an encoder kind with the first line the plug-in's information text must show.
struct CodecCase {
    const char* name;
    JpegKind kind;
    std::string infoHead; // the information text's first line
};

void PrintTo(const CodecCase& c, std::ostream* os) { *os << c.name; }

class LibjpegSecondOpinionTest : public ::testing::TestWithParam<CodecCase> {};

TEST_P(LibjpegSecondOpinionTest, DescribesTheEncodedFile) {
    // 161 x 97 is encoded by libjpeg, not by the fixtures. IsSupported returns 0 for an accepted
    // image.
    Bytes image = EncodeJpeg(161, 97, GetParam().kind);
    ASSERT_EQ(Plugin().IsSupported(image.data(), static_cast<int32_t>(image.size())), 0);
    CommentResult r = GetCommentOf(image);
    ASSERT_EQ(r.result, CPI_OK);
    EXPECT_FALSE(r.hasComment);
    // The information lines are joined by "\r\n", and the file size is the encoded byte count.
    EXPECT_EQ(r.info, GetParam().infoHead + "\r\nPixel Size : 161 x 97\r\nFile Size  : " +
                          std::to_string(image.size()) + " byte");
}

TEST_P(LibjpegSecondOpinionTest, WrittenCommentKeepsEveryPixel) {
    Bytes original = EncodeJpeg(161, 97, GetParam().kind);
    DecodedJpeg before;
    std::string error;
    ASSERT_TRUE(DecodeJpeg(original, &before, &error)) << error;

    Bytes text;
    // i*7 % 255 runs from 0 to 254, so adding 1 never gives zero. Because 7 and 255 share no
    // factor, the first 255 values cover 1 to 255. For example, i = 36 gives 253.
    for (int i = 0; i < 600; ++i) // every byte value but zero (which ends a text), 0xFF included
        text.push_back(static_cast<unsigned char>(1 + i * 7 % 255));
    Bytes withComment;
    ASSERT_EQ(WriteCommentOf(original, text, &withComment), CPI_OK);
    DecodedJpeg after;
    ASSERT_TRUE(DecodeJpeg(withComment, &after, &error)) << error;
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    EXPECT_TRUE(after.pixels == before.pixels) << "pixels changed";
    ASSERT_EQ(after.comments.size(), 1u);
    EXPECT_EQ(after.comments[0], text);

    Bytes replaced;
    // Writing again replaces the comment: exactly one COM remains.
    ASSERT_EQ(WriteCommentOf(withComment, FromText("second"), &replaced), CPI_OK);
    ASSERT_TRUE(DecodeJpeg(replaced, &after, &error)) << error;
    EXPECT_TRUE(after.pixels == before.pixels) << "pixels changed";
    ASSERT_EQ(after.comments.size(), 1u);
    EXPECT_EQ(after.comments[0], FromText("second"));

    Bytes cleared;
    // The original had no COM, so writing an empty text must give back its bytes unchanged.
    ASSERT_EQ(WriteCommentOf(replaced, {}, &cleared), CPI_OK);
    EXPECT_EQ(cleared, original);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LibjpegSecondOpinionTest,
                         ::testing::Values(CodecCase{"baseline", JpegKind::Baseline, "JPEG(JFIF) Image"},
                                           CodecCase{"progressive", JpegKind::Progressive,
                                                     "Progressive JPEG(JFIF) Image"},
                                           CodecCase{"exif", JpegKind::Exif, "JPEG(Exif) Image"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
