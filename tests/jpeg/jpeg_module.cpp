/*
 * Wraps the jpeg plug-in for tests. Plugin loads the module once per process. GetCommentOf and
 * WriteCommentOf call its exports on byte vectors and turn the returned blocks or the written file
 * back into bytes. TempFile and ReadFile give each write a fresh output path and read the result.
 */
#include "jpeg_module.h"

#include <gtest/gtest.h>

#include "test_files.h"

#include <cstring>
#include <filesystem>

namespace jpegtest {

namespace {

// When expectedLength is negative, the length comes from strlen. Either way the byte after the
// text must be zero. A null lock returns no bytes.
Bytes BlockBytes(HLOCAL block, int32_t expectedLength) {
    const auto* data = static_cast<const unsigned char*>(LocalLock(block));
    if (data == nullptr)
        return {};
    size_t n = expectedLength >= 0 ? static_cast<size_t>(expectedLength)
                                   : std::strlen(reinterpret_cast<const char*>(data));
    EXPECT_EQ(data[n], 0) << "the block's text ends in a zero byte";
    return Bytes(data, data + n);
}

} // namespace

const JpegModule& Plugin() {
    // A function-local static loads once and is shared by all tests. The checks below repeat on
    // every call.
    static const JpegModule module("jpeg.cpi");
    EXPECT_NE(module.module, nullptr) << "bin/jpeg.cpi could not be loaded";
    EXPECT_TRUE(module.Complete());
    return module;
}

std::string TempDirectory() { return tsntest::ProcessTempDirectory("tessane_jpeg_test_"); }

std::string TempFile(const std::string& name) {
    std::string path = TempDirectory() + "/" + name;
    // Removing any earlier output lets FileExists show whether this write created the file.
    std::filesystem::remove(path);
    return path;
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

Bytes ReadFile(const std::string& path) { return tsntest::ReadFileBytes(path); }

CommentResult GetCommentOf(const Bytes& image, int32_t expectedLength) {
    CommentResult r;
    HLOCAL comment = nullptr;
    HLOCAL info = nullptr;
    r.result = Plugin().GetComment(nullptr, image.data(), static_cast<int32_t>(image.size()), &comment, &info);
    // On failure no block is read, and hasComment stays false.
    if (r.result != CPI_OK)
        return r;
    // A null comment handle means the image has no comment, which differs from an empty comment.
    if (comment != nullptr) {
        r.hasComment = true;
        r.comment = BlockBytes(comment, expectedLength);
        LocalFree(comment);
    }
    EXPECT_NE(info, nullptr);
    if (info != nullptr) {
        Bytes text = BlockBytes(info, -1);
        r.info.assign(text.begin(), text.end());
        LocalFree(info);
    }
    return r;
}

int32_t WriteCommentOf(const Bytes& image, const Bytes& text, Bytes* written) {
    std::string path = TempFile("out.jpg");
    // The plug-in gets a copy, so the check below can show whether it changed the image bytes.
    Bytes copy = image;
    // The string's c_str supplies the terminating zero, while the length passed stays text.size(),
    // which excludes it.
    std::string zeroTerminated(text.begin(), text.end());
    int32_t result = Plugin().WriteComment(nullptr, path.c_str(), copy.data(), static_cast<int32_t>(copy.size()),
                                           zeroTerminated.c_str(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(copy, image) << "the image is never changed";
    *written = FileExists(path) ? ReadFile(path) : Bytes{};
    return result;
}

} // namespace jpegtest
