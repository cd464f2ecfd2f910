// What the allocator does with memory the program frees.
#pragma once

namespace platform {

// Memory freed stays with the process for its next allocations instead of
// going back to the system at once: blocks of up to 32 MB come from the heap
// rather than from mappings of their own (unmapped when freed), and the heap
// keeps up to 256 MB free at its end. The data layer builds and drops tens
// of megabytes for an export or a read of a large table; every page the
// system hands out anew costs a fault (tens of microseconds on a virtual
// machine), and those faults made up most of an export's time. Called at
// the start, before other threads run.
void KeepFreedMemory();

} // namespace platform
