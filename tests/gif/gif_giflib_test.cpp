// A second opinion from giflib: files it encodes keep every frame's pixels
// after the plug-in writes a comment, and giflib reads that comment back.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include "gif_fixtures.h"
#include "gif_module.h"

using namespace giftest;

namespace {

// Compared whole through the defaulted operator==, so a decoded frame matches only if its
// position, size, every pixel and every palette entry match.
struct Frame {
    int left, top, width, height;
    // Holds width * height colour indices, and pixel (x, y) sits at index y * width + x.
    Bytes pixels;                            // row by row, top to bottom
    // Holds RGB triples: MakeFrame fills it from Palette, and Decode fills it from the frame's
    // local map or else the screen's global map.
    std::vector<std::array<int, 3>> palette; // local table, or the global one
    bool operator==(const Frame&) const = default;
};

struct Decoded {
    // Stays false when giflib cannot open or slurp the file, and frames then stay empty.
    bool ok = false;
    std::vector<Frame> frames;
    // Holds nullopt when no comment extension was met; otherwise it holds the text of the last one
    // read.
    std::optional<std::string> lastComment;
};

// ---- Encoding with giflib ----------------------------------------------------

int AppendToBytes(GifFileType* gif, const GifByteType* data, int n) {
    // Receives the Bytes given to EGifOpen as user data and appends every chunk giflib writes.
    // Returning n reports the whole chunk as written.
    static_cast<Bytes*>(gif->UserData)->insert(static_cast<Bytes*>(gif->UserData)->end(), data, data + n);
    return n;
}

// Gives each count the same colours, because the casts wrap modulo 256. For example, i = 3 gives
// {111, 222, 17}, since 273 wraps to 17.
std::vector<GifColorType> Palette(int count) {
    std::vector<GifColorType> colors(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        colors[static_cast<size_t>(i)] = {static_cast<GifByteType>(i * 37),
                                          static_cast<GifByteType>(255 - i * 11),
                                          static_cast<GifByteType>(i * 91)};
    return colors;
}

struct MapObject {
    // Owns a giflib colour map built from Palette, so the encoded table matches what MakeFrame
    // puts in Frame::palette for the same count. The map is freed when the object leaves scope.
    explicit MapObject(int count) {
        std::vector<GifColorType> colors = Palette(count);
        map = GifMakeMapObject(count, colors.data());
    }
    ~MapObject() { GifFreeMapObject(map); }
    ColorMapObject* map;
};

// Writes one frame; an interlaced frame's rows go out in the four-pass order.
bool PutFrame(GifFileType* gif, const Frame& frame, bool interlaced, ColorMapObject* localMap) {
    // Passes the interlaced flag to the descriptor. giflib then takes the lines in the order they
    // are given, so PutFrame must supply them in pass order itself.
    if (EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, interlaced, localMap) !=
        GIF_OK)
        return false;
    std::vector<int> rows;
    if (interlaced) {
        // For a height of 13 the passes give rows 0, 8; then 4, 12; then 2, 6, 10; then 1, 3, 5,
        // 7, 9, 11. That makes 13 rows, each written once.
        const int offsets[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = offsets[pass]; y < frame.height; y += steps[pass])
                rows.push_back(y);
    } else {
        for (int y = 0; y < frame.height; ++y)
            rows.push_back(y);
    }
    for (int y : rows) {
        // Copies one row out of pixels, which must hold at least width * height bytes.
        Bytes row(frame.pixels.begin() + y * frame.width, frame.pixels.begin() + (y + 1) * frame.width);
        if (EGifPutLine(gif, row.data(), frame.width) != GIF_OK)
            return false;
    }
    return true;
}

Frame MakeFrame(int left, int top, int width, int height, int colors, int seed) {
    Frame frame{left, top, width, height, Bytes(static_cast<size_t>(width * height)), {}};
    for (size_t i = 0; i < frame.pixels.size(); ++i)
        frame.pixels[i] =
            static_cast<unsigned char>((i * 7 + static_cast<size_t>(seed) * 3 + i / 5) % colors);
    for (const GifColorType& c : Palette(colors))
        frame.palette.push_back({c.Red, c.Green, c.Blue});
    return frame;
}

struct Sample {
    const char* name;
    Bytes file;
    std::vector<Frame> frames;
    std::optional<std::string> comment; // the comment giflib put in, if any
    // Left empty by most samples. The test checks that the written file ends with these bytes.
    Bytes tail = {};                     // bytes after the trailer, kept by every write
};

std::ostream& operator<<(std::ostream& out, const Sample& s) {
    // Lets gtest print a parameter by its name.
    return out << s.name;
}

// Builds a file with encode(gif) between the screen descriptor and the close.
Bytes Encode(int width, int height, int globalColors, const std::function<bool(GifFileType*)>& encode,
             bool gif89 = true) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendToBytes, &error);
    if (gif == nullptr)
        return {};
    // true writes a GIF89a header and false a GIF87a one.
    EGifSetGifVersion(gif, gif89);
    MapObject global(globalColors);
    // Uses colour resolution 8 and background index 0. The && means encode runs only after the
    // screen descriptor is written.
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, global.map) == GIF_OK && encode(gif);
    // The file is closed even after a failure, and any failure yields empty bytes, which the test
    // rejects with its first assertion.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok)
        return {};
    return out;
}

Sample Animated() {
    std::vector<Frame> frames = {MakeFrame(0, 0, 8, 6, 4, 1), MakeFrame(0, 0, 8, 6, 4, 2),
                                 MakeFrame(2, 1, 5, 4, 4, 3)};
    // At over 255 bytes, the comment cannot fit in one sub-block, so reading it back goes through
    // the continuation branch of CollectComments.
    const std::string comment = "made with giflib, " + std::string(300, '#');
    Bytes file = Encode(8, 6, 4, [&](GifFileType* gif) {
        // Holds sub-block id 1 and a little-endian loop count of 0, forming the body of the
        // NETSCAPE2.0 looping extension.
        const unsigned char loop[] = {0x01, 0x00, 0x00};
        bool ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
                  EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
                  EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK &&
                  EGifPutComment(gif, comment.c_str()) == GIF_OK;
        for (const Frame& frame : frames) {
            // Sets background disposal, no user input, a delay of 10 and no transparent colour.
            GraphicsControlBlock control{DISPOSE_BACKGROUND, false, 10, NO_TRANSPARENT_COLOR};
            GifByteType extension[4];
            EGifGCBToExtension(&control, extension);
            // The ok && chain means nothing more is written once any step fails.
            ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
                 PutFrame(gif, frame, false, nullptr);
        }
        return ok;
    });
    return {"Animated", file, frames, comment};
}

Sample LocalColorTable() {
    Frame withLocal = MakeFrame(0, 0, 9, 7, 8, 4);
    Frame withGlobal = MakeFrame(3, 2, 4, 3, 2, 5);
    // The frame with the local table comes last: giflib 5.2 loses its copy of
    // a local table when a later frame has none.
    Bytes file = Encode(9, 7, 2, [&](GifFileType* gif) {
        // Lives inside the lambda so that it outlasts both PutFrame calls.
        MapObject local(8);
        return PutFrame(gif, withGlobal, false, nullptr) && PutFrame(gif, withLocal, false, local.map);
    });
    return {"LocalColorTable", file, {withGlobal, withLocal}, std::nullopt};
}

Sample Interlaced() {
    Frame frame = MakeFrame(0, 0, 11, 13, 16, 6);
    Bytes file = Encode(11, 13, 16, [&](GifFileType* gif) { return PutFrame(gif, frame, true, nullptr); });
    return {"Interlaced", file, {frame}, std::nullopt};
}

// Files that carry something after their trailer, as some toolkits ship them:
// 13 bytes after a GIF89a trailer, 103 after a GIF87a one.
Sample TrailingBytes89a() {
    Sample sample = Animated();
    sample.name = "TrailingBytes89a";
    // Sets the tail to 13 bytes of 0x2A.
    sample.tail = Bytes(13, 0x2A);
    sample.tail[0] = 0x21; // looks like the start of an extension
    sample.file.insert(sample.file.end(), sample.tail.begin(), sample.tail.end());
    return sample;
}

Sample TrailingBytes87a() {
    Frame frame = MakeFrame(0, 0, 6, 5, 4, 7);
    Bytes file = Encode(
        6, 5, 4, [&](GifFileType* gif) { return PutFrame(gif, frame, false, nullptr); }, false);
    Bytes tail(103);
    for (size_t i = 0; i < tail.size(); ++i)
        tail[i] = static_cast<unsigned char>(i * 5);
    file.insert(file.end(), tail.begin(), tail.end());
    return {"TrailingBytes87a", file, {frame}, std::nullopt, tail};
}

// ---- Decoding with giflib ----------------------------------------------------

struct ReadCursor {
    const Bytes* bytes;
    size_t at;
};

int ReadFromBytes(GifFileType* gif, GifByteType* data, int n) {
    auto* cursor = static_cast<ReadCursor*>(gif->UserData);
    // Clamps the read to what is left, so cursor->at never passes the end. For example, with 10
    // bytes left and n = 16, it copies and returns 10.
    size_t count = std::min(static_cast<size_t>(n), cursor->bytes->size() - cursor->at);
    std::copy_n(cursor->bytes->begin() + static_cast<std::ptrdiff_t>(cursor->at), count, data);
    cursor->at += count;
    return static_cast<int>(count);
}

// Starts the string afresh at each comment block and appends continuation blocks only while that
// comment is open. Any other block closes it, and a later comment replaces an earlier one, so only
// the last survives.
void CollectComments(int count, const ExtensionBlock* blocks, std::optional<std::string>& last) {
    bool inComment = false;
    for (int i = 0; i < count; ++i) {
        const ExtensionBlock& block = blocks[i];
        if (block.Function == COMMENT_EXT_FUNC_CODE) {
            last =
                std::string(reinterpret_cast<const char*>(block.Bytes), static_cast<size_t>(block.ByteCount));
            inComment = true;
        } else if (block.Function == CONTINUE_EXT_FUNC_CODE && inComment) {
            last->append(reinterpret_cast<const char*>(block.Bytes), static_cast<size_t>(block.ByteCount));
        } else {
            inComment = false;
        }
    }
}

Decoded Decode(const Bytes& file) {
    Decoded decoded;
    ReadCursor cursor{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&cursor, ReadFromBytes, &error);
    if (gif == nullptr)
        return decoded;
    // Reads the whole file into SavedImages; frames are gathered only when this succeeds.
    decoded.ok = DGifSlurp(gif) == GIF_OK;
    for (int i = 0; decoded.ok && i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& desc = image.ImageDesc;
        Frame frame{desc.Left,
                    desc.Top,
                    desc.Width,
                    desc.Height,
                    Bytes(image.RasterBits, image.RasterBits + desc.Width * desc.Height),
                    {}};
        // A local table wins over the global one. When neither exists, the palette stays empty.
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        for (int c = 0; map != nullptr && c < map->ColorCount; ++c)
            frame.palette.push_back({map->Colors[c].Red, map->Colors[c].Green, map->Colors[c].Blue});
        decoded.frames.push_back(frame);
        // Collects the extension blocks giflib ties to this image, such as a comment placed before
        // it.
        CollectComments(image.ExtensionBlockCount, image.ExtensionBlocks, decoded.lastComment);
    }
    // Collects blocks that come after the last image, so a comment there wins as the last one.
    CollectComments(gif->ExtensionBlockCount, gif->ExtensionBlocks, decoded.lastComment);
    DGifCloseFile(gif, &error);
    return decoded;
}

// ---- The tests ---------------------------------------------------------------

class GifSecondOpinion : public ::testing::TestWithParam<Sample> {
protected:
    // Creates one GifModule, which every parameter of the suite shares.
    static void SetUpTestSuite() { gif = new GifModule(); }
    static void TearDownTestSuite() {
        delete gif;
        gif = nullptr;
    }
    // Checks the shared module before each test, so a test stops early if the module is not
    // complete.
    void SetUp() override { ASSERT_TRUE(gif->Complete()); }
    static GifModule* gif;
};
GifModule* GifSecondOpinion::gif = nullptr;

std::string BinaryComment() {
    // Begins with non-ASCII bytes, a CR and an LF.
    std::string text = "\x83\x52\x83\x81\x83\x93\x83\x67 コメント\r\n";
    // Appends bytes 1 to 255 in turn, since i % 255 + 1 is never 0. The text therefore holds no
    // NUL and spans several 255-byte sub-blocks.
    for (int i = 0; i < 600; ++i)
        text.push_back(static_cast<char>(1 + i % 255));
    return text;
}

TEST_P(GifSecondOpinion, FramesSurviveAndGiflibReadsTheNewComment) {
    const Sample& sample = GetParam();
    ASSERT_FALSE(sample.file.empty()) << "giflib could not encode the sample";
    Decoded before = Decode(sample.file);
    ASSERT_TRUE(before.ok);
    // Confirms giflib decodes its own sample as built before the plug-in touches it.
    ASSERT_EQ(before.frames, sample.frames);
    EXPECT_EQ(before.lastComment, sample.comment);

    // The plug-in reads what giflib wrote.
    ReadResult read = ReadWith(*gif, sample.file);
    ASSERT_EQ(read.result, CPI_OK);
    EXPECT_EQ(read.hasComment, sample.comment.has_value());
    if (sample.comment) {
        EXPECT_EQ(read.comment, *sample.comment);
    }

    TempFile withComment, withoutComment;
    const std::string text = BinaryComment();
    ASSERT_EQ(WriteWith(*gif, withComment.Path(), sample.file, text), CPI_OK);
    const Bytes written = ReadFile(withComment.Path());
    Decoded after = Decode(written);
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(after.frames, before.frames);
    EXPECT_EQ(after.lastComment, text);
    EXPECT_EQ(ReadWith(*gif, written).comment, text) << "the plug-in reads it back too";
    ASSERT_GE(written.size(), sample.tail.size());
    // Compares the last tail.size() bytes of the output with the tail; an empty tail passes
    // trivially.
    EXPECT_TRUE(std::equal(sample.tail.begin(), sample.tail.end(), written.end() - std::ssize(sample.tail)))
        << "the bytes after the trailer stay last";

    // Removing the comment again leaves a file giflib decodes alike, without
    // one (a GIF87a file comes back as GIF89a).
    ASSERT_EQ(WriteWith(*gif, withoutComment.Path(), written, ""), CPI_OK);
    // The file with the comment removed must still decode to the same frames.
    Decoded removed = Decode(ReadFile(withoutComment.Path()));
    ASSERT_TRUE(removed.ok);
    EXPECT_EQ(removed.frames, before.frames);
    if (!sample.comment) {
        Bytes expected = sample.file;
        // Byte 4 is the version digit of "GIF87a" or "GIF89a". For a sample without a comment,
        // removal must reproduce giflib's bytes exactly, apart from that digit.
        expected[4] = '9';
        EXPECT_EQ(ReadFile(withoutComment.Path()), expected);
    }
}

// Builds every sample once at registration and names each test after Sample::name.
INSTANTIATE_TEST_SUITE_P(Giflib, GifSecondOpinion,
                         ::testing::Values(Animated(), LocalColorTable(), Interlaced(), TrailingBytes89a(),
                                           TrailingBytes87a()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
