// Hands a path out through a caller's buffer the way the module-name call
// does: zero-terminated, cut to fit, and the full size returned when cut.
#pragma once

#include <cstring>
#include <string>

#include "tessane/platform.h"

namespace tsn {

// buffer is not null and size is above 0.
inline DWORD CopyPathOut(const std::string& path, char* buffer, DWORD size) {
    if (path.size() >= size) { // cut, zero-terminated, and report the full size
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

} // namespace tsn
