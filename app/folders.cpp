#include "app/folders.h"

#include <windows.h>

#include <cstring>

namespace patcher {

namespace {

constexpr const char* kWorkingFolderPrefix = "PboPatcher-";

char temporaryRoot[kFolderBufferSize];
char systemFolder[kFolderBufferSize];

// A buffer is read as text up to its first NUL, never past its end.
std::string TextOf(const char (&buffer)[kFolderBufferSize]) {
    return std::string(buffer, strnlen(buffer, kFolderBufferSize));
}

}  // namespace

void RecordFolders() {
    GetSystemDirectoryA(systemFolder, kFolderBufferSize);
}

std::string TemporaryRoot() {
    return TextOf(temporaryRoot);
}

std::string SystemFolder() {
    return TextOf(systemFolder);
}

WorkingFolder::WorkingFolder() : folder_(win32::SystemTempFolder(), kWorkingFolderPrefix) {
    // At most 259 characters and the trailing "\", as GetTempPathA with 260 gave.
    const std::string root = folder_.path() + "\\";
    made_ = folder_.made() && root.size() < kFolderBufferSize - 1;
    if (made_)
        std::memcpy(temporaryRoot, root.c_str(), root.size() + 1);
}

WorkingFolder::~WorkingFolder() {
    std::memset(temporaryRoot, 0, sizeof temporaryRoot);
}

}  // namespace patcher
