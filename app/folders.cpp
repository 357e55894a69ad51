#include "app/folders.h"

#include <windows.h>

#include <cstring>

namespace patcher {

namespace {

char temporaryRoot[kFolderBufferSize];
char systemFolder[kFolderBufferSize];

// A buffer is read as text up to its first NUL, never past its end.
std::string TextOf(const char (&buffer)[kFolderBufferSize]) {
    return std::string(buffer, strnlen(buffer, kFolderBufferSize));
}

}  // namespace

void RecordFolders() {
    GetTempPathA(kFolderBufferSize - 1, temporaryRoot);
    GetSystemDirectoryA(systemFolder, kFolderBufferSize);
}

std::string TemporaryRoot() {
    return TextOf(temporaryRoot);
}

std::string SystemFolder() {
    return TextOf(systemFolder);
}

}  // namespace patcher
