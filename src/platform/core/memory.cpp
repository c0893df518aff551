#include "platform/core/memory.h"

#include <malloc.h>

#include <cstdio>
#include <cstring>

namespace tov::Memory {

namespace {

// Large enough that the synthesiser's many chord-sized temporaries (a few hundred KB) stay
// in the heap and reuse its pages: at 128 KB each was mapped afresh, and a first launch,
// which waits for the music, took about 60 ms longer.
[[maybe_unused]] constexpr int kMmapThresholdBytes = 1024 * 1024;

// A "Name:   1234 kB" line of /proc/self/status, in MB.
double StatusMb(const char* name) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0.0;
  const std::size_t length = std::strlen(name);
  char line[256];
  double mb = 0.0;
  while (std::fgets(line, sizeof line, status)) {
    long kb = 0;
    if (std::strncmp(line, name, length) == 0 && line[length] == ':' &&
        std::sscanf(line + length + 1, "%ld", &kb) == 1) {
      mb = static_cast<double>(kb) / 1024.0;
      break;
    }
  }
  std::fclose(status);
  return mb;
}

}  // namespace

void ConfigureAllocator() {
  // glibc's knobs; emscripten's allocator has one heap and no mmap threshold to tune.
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
#endif
}

double ResidentMb() { return StatusMb("VmRSS"); }
double PeakResidentMb() { return StatusMb("VmHWM"); }

}  // namespace tov::Memory
