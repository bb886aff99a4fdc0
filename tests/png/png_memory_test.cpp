// Out of memory inside the png plug-in: the exports (linked in directly) fail
// with -4, hand out no handle and leave no block behind, whichever allocation
// fails. The platform's LocalAlloc and LocalFree are wrapped here to fail on
// demand and count live blocks; operator new (vectors, strings, zlib's
// output) and the nothrow new[] of the comment text can be made to fail.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <new>

#include "cpi.h"
#include "png_fixtures.h"

using namespace pngtest;

namespace {
int blocksBeforeFailure = -1; // -1: never fail
int liveBlocks = 0;
int newsBeforeFailure = -1; // the one operator new to fail; -1: none
int newsSeen = 0;
bool failCommentText = false;

template <typename Function> Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" HLOCAL LocalAlloc(UINT flags, size_t bytes) {
    static auto real = Real<HLOCAL (*)(UINT, size_t)>("LocalAlloc");
    if (blocksBeforeFailure == 0)
        return nullptr;
    if (blocksBeforeFailure > 0)
        --blocksBeforeFailure;
    HLOCAL block = real(flags, bytes);
    if (block != nullptr)
        ++liveBlocks;
    return block;
}

extern "C" HLOCAL LocalFree(HLOCAL block) {
    static auto real = Real<HLOCAL (*)(HLOCAL)>("LocalFree");
    HLOCAL result = real(block);
    if (block != nullptr && result == nullptr)
        --liveBlocks;
    return result;
}

// The replacements below pair malloc with free themselves; GCC, seeing
// std::string's delete inlined into them, takes that for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t bytes) {
    ++newsSeen;
    if (newsBeforeFailure == 0) {
        newsBeforeFailure = -1; // this one only
        throw std::bad_alloc();
    }
    if (newsBeforeFailure > 0)
        --newsBeforeFailure;
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void* operator new[](size_t bytes) {
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
    return failCommentText ? nullptr : std::malloc(bytes == 0 ? 1 : bytes);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

namespace {

const std::string kJapanese = "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF";

struct ImageCase {
    const char* name;
    Bytes image;
};

void PrintTo(const ImageCase& c, std::ostream* os) {
    *os << c.name;
}

class PngOutOfMemory : public ::testing::TestWithParam<ImageCase> {
protected:
    void TearDown() override {
        blocksBeforeFailure = -1;
        newsBeforeFailure = -1;
        failCommentText = false;
        EXPECT_EQ(liveBlocks, 0) << "a block was left behind";
    }
    int32_t Read(const Bytes& image) {
        comment = nullptr;
        info = nullptr;
        return GetComment(nullptr, image.data(), static_cast<int32_t>(image.size()), &comment, &info);
    }
    // failAt: the operator new of the call to fail, -1 for none.
    int32_t Write(const Bytes& image, const std::string& text, int failAt = -1) {
        Bytes copy = image;
        newsBeforeFailure = failAt;
        int32_t result = WriteComment(nullptr, "/dev/null", copy.data(), static_cast<int32_t>(copy.size()),
                                      text.c_str(), static_cast<int32_t>(text.size()));
        newsBeforeFailure = -1; // unused when the call made fewer allocations this time
        return result;
    }
    // Either a whole success, whose blocks the host frees, or -4 with none.
    void ExpectWholeOrNothing(int32_t result) {
        if (result == CPI_OK) {
            EXPECT_NE(info, nullptr);
            LocalFree(comment);
            LocalFree(info);
        } else {
            EXPECT_EQ(result, CPI_ERR_MEMORY);
            EXPECT_EQ(comment, nullptr);
            EXPECT_EQ(info, nullptr);
        }
        EXPECT_EQ(liveBlocks, 0);
    }
    HLOCAL comment = nullptr;
    HLOCAL info = nullptr;
};

// Each allocation of a call failing in turn, from the first to the last one
// the call makes.
TEST_P(PngOutOfMemory, AnyAllocationFailingGivesMemoryErrorOrWholeSuccess) {
    const Bytes& image = GetParam().image;
    ExpectWholeOrNothing(Read(image)); // sets up the platform's table of blocks
    newsSeen = 0;
    ASSERT_EQ(Read(image), CPI_OK);
    ExpectWholeOrNothing(CPI_OK);
    const int readNews = newsSeen;
    for (int n = 0; n < readNews; ++n) {
        SCOPED_TRACE(n);
        newsBeforeFailure = n;
        int32_t result = Read(image);
        newsBeforeFailure = -1; // unused when the call made fewer allocations this time
        ExpectWholeOrNothing(result);
    }
    for (int n = 0; n < 2; ++n) { // the comment block, then the information block
        SCOPED_TRACE(testing::Message() << "block " << n);
        blocksBeforeFailure = n;
        int32_t result = Read(image);
        blocksBeforeFailure = -1;
        ExpectWholeOrNothing(result);
    }
    Bytes copy = image;
    newsSeen = 0;
    ASSERT_EQ(WriteComment(nullptr, "/dev/null", copy.data(), static_cast<int32_t>(copy.size()),
                           kJapanese.c_str(), static_cast<int32_t>(kJapanese.size())),
              CPI_OK);
    const int writeNews = newsSeen;
    for (int n = 0; n < writeNews; ++n) {
        int32_t result = Write(image, kJapanese, n);
        EXPECT_TRUE(result == CPI_OK || result == CPI_ERR_MEMORY) << n << ": " << result;
    }
}

TEST_P(PngOutOfMemory, CommentTextThatCannotBeAllocatedFailsBothCalls) {
    const Bytes& image = GetParam().image;
    ASSERT_EQ(Read(image), CPI_OK);
    const bool hasComment = comment != nullptr;
    ExpectWholeOrNothing(CPI_OK);
    failCommentText = true;
    int32_t read = Read(image);
    int32_t write = Write(image, "x");
    failCommentText = false;
    ExpectWholeOrNothing(read);
    EXPECT_EQ(read, hasComment ? CPI_ERR_MEMORY : CPI_OK);
    EXPECT_EQ(write, hasComment ? CPI_ERR_MEMORY : CPI_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Images, PngOutOfMemory,
    ::testing::Values(ImageCase{"none", TinyPng()},
                      ImageCase{"text", Join({Head(), Text("Comment", "plain"), Body()})},
                      ImageCase{"ztxt", Join({Head(), Ztxt("Comment", "packed"), Body()})},
                      ImageCase{"itxt", Join({Head(), Itxt("Comment", kJapanese, true), Body()})}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
