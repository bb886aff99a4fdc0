// Local memory blocks and ANSI lower-casing.
#include "tessane/platform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The block is locked and all 4096 bytes are read through the returned address, so LMEM_ZEROINIT
// must zero the whole requested size, not just the start of it.
TEST(LocalMemory, ZeroInitBlockIsZeroFilledAndWritable) {
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 4096);
    ASSERT_NE(block, nullptr);
    auto* bytes = static_cast<unsigned char*>(LocalLock(block));
    ASSERT_NE(bytes, nullptr);
    for (size_t i = 0; i < 4096; ++i)
        ASSERT_EQ(bytes[i], 0) << "at " << i;
    // Writing the last byte checks that the locked address covers the full size; a shorter buffer
    // would then be written past its end.
    bytes[4095] = 0xFF;
    EXPECT_EQ(LocalUnlock(block), FALSE); // no lock left
    EXPECT_EQ(LocalFree(block), nullptr);
}

// A zero-byte request must still give a handle, and locking it must give a non-null address.
TEST(LocalMemory, EmptyBlockStillHasAnAddress) {
    HLOCAL block = LocalAlloc(LHND, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_NE(LocalLock(block), nullptr);
    EXPECT_EQ(LocalFree(block), nullptr);
}

// Two locks on one block give the same address; unlocking answers TRUE while a lock is left, FALSE
// when none is, and also FALSE for an unlock with no lock held.
TEST(LocalMemory, LocksNest) {
    HLOCAL block = LocalAlloc(LHND, 8);
    void* first = LocalLock(block);
    EXPECT_EQ(LocalLock(block), first);
    EXPECT_EQ(LocalUnlock(block), TRUE);
    EXPECT_EQ(LocalUnlock(block), FALSE);
    EXPECT_EQ(LocalUnlock(block), FALSE);
    EXPECT_EQ(LocalFree(block), nullptr);
}

TEST(LocalMemory, NullUnknownAndFreedHandlesAreRefused) {
    int notABlock = 0;
    EXPECT_EQ(LocalLock(nullptr), nullptr);
    EXPECT_EQ(LocalLock(&notABlock), nullptr);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
    EXPECT_EQ(LocalFree(&notABlock), &notABlock);

    HLOCAL freed = LocalAlloc(LHND, 16);
    ASSERT_EQ(LocalFree(freed), nullptr);
    // The new block is allocated before the stale handle is used, so the freed handle must be
    // refused even if the new block takes over its memory.
    HLOCAL next = LocalAlloc(LHND, 16); // may reuse the freed memory
    EXPECT_EQ(LocalLock(freed), nullptr);
    EXPECT_EQ(LocalUnlock(freed), FALSE);
    EXPECT_EQ(LocalFree(freed), freed);
    EXPECT_NE(LocalLock(next), nullptr);
    EXPECT_EQ(LocalFree(next), nullptr);
}

TEST(LocalMemory, SizeIsTheAllocatedSizeAndZeroForWhatIsNoBlock) {
    HLOCAL block = LocalAlloc(LHND, 37);
    HLOCAL empty = LocalAlloc(LHND, 0);
    int notABlock = 0;
    // LocalSize reports the requested size, and 0 for an empty block, for null, for a pointer that
    // is no block, and for a freed handle.
    EXPECT_EQ(LocalSize(block), 37u);
    EXPECT_EQ(LocalSize(empty), 0u);
    EXPECT_EQ(LocalSize(nullptr), 0u);
    EXPECT_EQ(LocalSize(&notABlock), 0u);
    ASSERT_EQ(LocalFree(block), nullptr);
    EXPECT_EQ(LocalSize(block), 0u);
    EXPECT_EQ(LocalFree(empty), nullptr);
}

TEST(LocalMemory, SizeBeyondTheInterfaceRangeGivesNull) {
    // Any size above INT32_MAX bytes is refused with null, SIZE_MAX included.
    EXPECT_EQ(LocalAlloc(LHND, static_cast<size_t>(INT32_MAX) + 1), nullptr);
    EXPECT_EQ(LocalAlloc(LHND, SIZE_MAX), nullptr);
}

TEST(CharLower, LowersAsciiLettersOnlyAndOnlyWithinLength) {
    // UTF-8 "Ä" (0xC3 0x84) and "Ｇ" (0xEF 0xBC 0xA7) pass unchanged.
    std::string text = "*.GIF;*.Jpg \xC3\x84\xEF\xBC\xA7 Z@[`{";
    const std::string expected = "*.gif;*.jpg \xC3\x84\xEF\xBC\xA7 z@[`{";
    EXPECT_EQ(CharLowerBuffA(text.data(), static_cast<DWORD>(text.size())), text.size());
    EXPECT_EQ(text, expected);

    std::string partial = "ABCD";
    // Only the first two bytes are lowered and the count given back is 2; a null buffer gives 0.
    EXPECT_EQ(CharLowerBuffA(partial.data(), 2), 2u);
    EXPECT_EQ(partial, "abCD");
    EXPECT_EQ(CharLowerBuffA(nullptr, 4), 0u);
}

} // namespace
