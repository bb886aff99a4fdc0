// Out of memory inside the plug-in: the exports (linked in directly) fail with
// -4, hand out no handle and leave no block behind. The platform's LocalAlloc
// and LocalFree are wrapped here to fail on demand and count live blocks, and
// the nothrow new that the reader uses for the comment text can be made to fail.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <new>

#include "cpi.h"
#include "gif_fixtures.h"

using namespace giftest;

namespace {
int allocationsBeforeFailure = -1; // -1: never fail
int liveBlocks = 0;
bool failCommentText = false;
int plainNewsBeforeFailure = -1; // the one operator new (strings, vectors) to fail; -1: none

template <typename Function> Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" HLOCAL LocalAlloc(UINT flags, size_t bytes) {
    static auto real = Real<HLOCAL (*)(UINT, size_t)>("LocalAlloc");
    if (allocationsBeforeFailure == 0)
        return nullptr;
    if (allocationsBeforeFailure > 0)
        --allocationsBeforeFailure;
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

void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
    if (failCommentText)
        return nullptr;
    return std::malloc(bytes == 0 ? 1 : bytes);
}
// The replacements below pair malloc with free themselves; GCC, seeing
// std::string's delete inlined into them, takes that for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t bytes) {
    if (plainNewsBeforeFailure == 0) {
        plainNewsBeforeFailure = -1; // this one only
        throw std::bad_alloc();
    }
    if (plainNewsBeforeFailure > 0)
        --plainNewsBeforeFailure;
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
// The other array forms are replaced alike, so every new[] and delete[] pair up.
void* operator new[](size_t bytes) {
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes))
        return p;
    throw std::bad_alloc();
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

namespace {

class GifOutOfMemory : public ::testing::Test {
protected:
    void TearDown() override {
        allocationsBeforeFailure = -1;
        plainNewsBeforeFailure = -1;
        failCommentText = false;
        EXPECT_EQ(liveBlocks, 0) << "a block was left behind";
        liveBlocks = 0;
    }
    int32_t Read(const Bytes& image) {
        return GetComment(nullptr, image.data(), static_cast<int32_t>(image.size()), &comment, &info);
    }
    HLOCAL comment = nullptr;
    HLOCAL info = nullptr;
};

const Bytes kWithComment = Cat({kHeader89a, kScreenNoTable, CommentExtension("text"), kTrailer});

struct FailureCase {
    const char* name;
    Bytes image;
    int allocationsBeforeFailure;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
    return out << c.name;
}

class GifBlockFailure : public GifOutOfMemory, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(GifBlockFailure, GetCommentFailsWithoutHandingOutOrLeavingABlock) {
    allocationsBeforeFailure = GetParam().allocationsBeforeFailure;
    EXPECT_EQ(Read(GetParam().image), CPI_ERR_MEMORY);
    EXPECT_EQ(comment, nullptr);
    EXPECT_EQ(info, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Blocks, GifBlockFailure,
                         ::testing::Values(FailureCase{"CommentBlock", kWithComment, 0},
                                           FailureCase{"InfoBlockAfterCommentBlock", kWithComment, 1},
                                           FailureCase{"InfoBlockWithoutComment", Minimal89a(), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every allocation of a call failing in turn (from a text block on, or any
// single one of the strings and tables the plug-in and the platform build):
// either the call succeeds whole, or it fails with -4 and hands out nothing.
TEST_F(GifOutOfMemory, AnyAllocationFailingLeavesNoBlockBehind) {
    // One call first, so that the platform's table of blocks is set up and
    // the allocations below are those of each call.
    ASSERT_EQ(Read(kWithComment), CPI_OK);
    LocalFree(comment);
    LocalFree(info);
    const Bytes gif87a = Cat({kHeader87a, kScreenNoTable, kImage, kTrailer});
    for (const Bytes& image : {kWithComment, Minimal89a(), gif87a}) {
        for (int n = 0; n < 12; ++n) {
            for (bool textBlocks : {false, true}) {
                SCOPED_TRACE(testing::Message() << "allocation " << n << (textBlocks ? " (blocks)" : ""));
                comment = nullptr;
                info = nullptr;
                (textBlocks ? allocationsBeforeFailure : plainNewsBeforeFailure) = n;
                int32_t result = Read(image);
                allocationsBeforeFailure = -1;
                plainNewsBeforeFailure = -1;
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
        }
    }
}

TEST_F(GifOutOfMemory, BothBlocksBelongToTheHostOnSuccess) {
    ASSERT_EQ(Read(kWithComment), CPI_OK);
    EXPECT_EQ(liveBlocks, 2);
    LocalFree(comment);
    LocalFree(info);
}

TEST_F(GifOutOfMemory, CommentTextThatCannotBeAllocatedFailsBothCalls) {
    failCommentText = true;
    EXPECT_EQ(Read(kWithComment), CPI_ERR_MEMORY);
    EXPECT_EQ(comment, nullptr);
    EXPECT_EQ(info, nullptr);
    Bytes image = kWithComment;
    const char* fileName = "/nonexistent-dir/never-created.gif";
    EXPECT_EQ(WriteComment(nullptr, fileName, image.data(), static_cast<int32_t>(image.size()), "x", 1),
              CPI_ERR_MEMORY);
}

} // namespace
