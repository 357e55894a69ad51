#include "folders.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

char temporary_root[kFolderBufferSize];
char system_folder[kFolderBufferSize];

// A buffer is read as text up to its first NUL, never past its end.
std::string TextOf(const char (&buffer)[kFolderBufferSize]) {
    return std::string(buffer, strnlen(buffer, kFolderBufferSize));
}

}  // namespace

void RecordFolders() {
    GetTempPathA(kFolderBufferSize - 1, temporary_root);
    GetSystemDirectoryA(system_folder, kFolderBufferSize);
}

std::string TemporaryRoot() {
    return TextOf(temporary_root);
}
std::string SystemFolder() {
    return TextOf(system_folder);
}

void SetTemporaryRootForTesting(const std::string& root) {
    std::memset(temporary_root, 0, sizeof temporary_root);
    std::memcpy(temporary_root, root.data(),
                std::min<std::size_t>(root.size(), kFolderBufferSize - 1));
}
