#include "platform/system/FreedMemory.h"

#include <malloc.h>

namespace platform {

void KeepFreedMemory()
{
    // 32 MB is the largest threshold the allocator takes; setting them
    // also stops it from moving them by itself.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

} // namespace platform
