/*
 * Reports the build's version string, and refuses to compile without it.
 */
#include "platform/services/app_info.h"

#ifndef TOVRANE_VERSION
#error "TOVRANE_VERSION comes from the build (the CMake project version)"
#endif

namespace tov {

std::string_view AppInfo::Version() { return TOVRANE_VERSION; }

}  // namespace tov
