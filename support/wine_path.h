#pragma once

// Paths handed over by the build are Unix paths; under Wine the Unix root is the
// Z: drive.

#include <string>

namespace support {

inline std::string WindowsPathFromWine(std::string path) {
    if (!path.empty() && path.front() == '/')
        path = "Z:" + path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

}  // namespace support
