#include "platform/system/FreedMemory.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>

// A block of 16 MB comes from the heap, not from a mapping of its own, and
// stays with the heap once freed.
TEST(FreedMemory, StaysWithTheProcessForTheNextAllocations)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory its own way";
#endif
    platform::KeepFreedMemory();
    constexpr std::size_t Size = 16 * 1024 * 1024;
    const struct mallinfo2 before = mallinfo2();
    void* block = std::malloc(Size);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, Size);
    EXPECT_EQ(mallinfo2().hblkhd, before.hblkhd);
    std::free(block);
    const struct mallinfo2 after = mallinfo2();
    EXPECT_GE(after.arena, Size);
    EXPECT_GE(after.fordblks, Size);
}
