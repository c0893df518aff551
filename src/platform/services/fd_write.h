#pragma once
// Writing a whole buffer to a POSIX file descriptor, shared by the file services.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace tov::services_detail {

// Writes all of `size` bytes to `fd`, retrying short and interrupted writes; false on error.
inline bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace tov::services_detail
