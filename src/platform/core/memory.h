#pragma once
// The process's memory: how the allocator is set up, and what the process has resident.
namespace tov::Memory {

// Sets glibc's allocator up for a small game process; call once, first thing in main.
// One arena for all threads: the loading, sound and service threads each got an arena of
// their own that kept its freed scratch resident. A fixed mmap threshold: large buffers
// (music layers, mesh and navmesh scratch) go back to the system when freed instead of
// raising the threshold and staying in the heap.
void ConfigureAllocator();

// Resident set size now (VmRSS) and its high-water mark (VmHWM), in MB; 0 when unknown.
double ResidentMb();
double PeakResidentMb();

}  // namespace tov::Memory
