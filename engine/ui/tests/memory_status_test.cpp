/*
 * Checks that the memory status line has its expected labels and respects the buffer size it is
 * given.
 */
#include "engine/ui/memory_status.h"

#include <cstring>

#include <gtest/gtest.h>

#include "engine/core/memory_handles.h"

namespace {

TEST(MemoryStatus, LineIsCutToTheCallersBuffer) {
    ASSERT_EQ(MemHandleInit(100, 20), 1);
    InitMemoryStatus();
    char full[256];
    MemoryStatusLine(full, sizeof full);
    EXPECT_EQ(std::strncmp(full, "Mem = ", 6), 0) << full;
    EXPECT_NE(std::strstr(full, " Phys = "), nullptr);
    EXPECT_NE(std::strstr(full, " x = "), nullptr);
    char small[16];
    std::memset(small, '#', sizeof small);
    // The size includes the terminator: 10 leaves nine characters, and the '#' at index 10 must
    // survive.
    MemoryStatusLine(small, 10);
    EXPECT_EQ(std::strlen(small), 9u);
    EXPECT_EQ(small[10], '#') << "nothing past the given size";
    MemoryStatusLine(small, 0);
    EXPECT_EQ(small[10], '#');
    MemHandleShutdown();
}

} // namespace
