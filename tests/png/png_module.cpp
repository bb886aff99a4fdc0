/*
 * Runs the loaded plug-in's GetComment and WriteComment over exact-size copies of test images and
 * turns their results into plain values. GetCommentOf copies both blocks' text out and frees them
 * with LocalFree, so no caller holds a handle, and on failure it checks that neither handle was
 * set. WriteCommentOf writes to a fresh out.png in the per-process temporary directory, checks
 * that the input came back unchanged and reads back any file left.
 */
#include "png_module.h"

#include <gtest/gtest.h>

#include "test_files.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace pngtest {

namespace {

// A block LocalLock cannot lock gives an empty string; otherwise the text runs to the first zero
// byte, which is why CommentResult::comment stops there.
std::string BlockText(HLOCAL block) {
    const auto* data = static_cast<const char*>(LocalLock(block));
    return data == nullptr ? std::string() : std::string(data);
}

} // namespace

const tsntest::LoadedPlugin& Plugin() {
    // The static is built on the first call only, so the module loads once, while the checks below
    // run on every call so each test using a missing module fails.
    static const tsntest::LoadedPlugin module("png.cpi");
    EXPECT_NE(module.module, nullptr) << "bin/png.cpi could not be loaded";
    EXPECT_TRUE(module.Complete());
    return module;
}

std::string TempDirectory() { return tsntest::ProcessTempDirectory("tessane_png_test_"); }

std::string TempFile(const std::string& name) {
    std::string path = TempDirectory() + "/" + name;
    // Removing any earlier file lets a caller tell from FileExists whether this call created one.
    std::filesystem::remove(path);
    return path;
}

bool FileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

Bytes ReadFile(const std::string& path) { return tsntest::ReadFileBytes(path); }

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

CommentResult GetCommentOf(const Bytes& image) {
    CommentResult r;
    HLOCAL comment = nullptr;
    HLOCAL info = nullptr;
    const Bytes exact(image.begin(),
                      image.end()); // no spare capacity, so that a read past the image is caught
    r.result =
        Plugin().GetComment(nullptr, exact.data(), static_cast<int32_t>(exact.size()), &comment, &info);
    if (r.result != CPI_OK) {
        EXPECT_EQ(comment, nullptr);
        EXPECT_EQ(info, nullptr);
        return r;
    }
    if (comment != nullptr) {
        r.hasComment = true;
        r.comment = FromText(BlockText(comment));
        LocalFree(comment);
    }
    EXPECT_NE(info, nullptr);
    if (info != nullptr) {
        r.info = BlockText(info);
        LocalFree(info);
    }
    return r;
}

int32_t WriteCommentOf(const Bytes& image, const Bytes& text, Bytes* written) {
    std::string path = TempFile("out.png");
    Bytes copy(image.begin(), image.end()); // no spare capacity, so that a read past the image is caught
    std::string zeroTerminated(text.begin(), text.end());
    int32_t result =
        Plugin().WriteComment(nullptr, path.c_str(), copy.data(), static_cast<int32_t>(copy.size()),
                              zeroTerminated.c_str(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(copy, image) << "the image is never changed";
    *written = FileExists(path) ? ReadFile(path) : Bytes{};
    return result;
}

} // namespace pngtest
