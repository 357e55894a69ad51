/*
 * Forms the paths the workers use from their text arguments; each result passes through
 * CutToPathLimit, so none is longer than kvr_ex::kMaxPathText characters.
 */
#include "win/worker_paths.h"

#include <cstring>

#include "kvr_ex.h"
#include "win32/path_text.h"

namespace kvr {

using win32::JoinPath;
using win32::LastComponent;
using win32::WithoutExtension;

std::string CopyPathArgument(const char* text) {
    if (text == nullptr)
        return {};
    // strnlen stops at the limit, so no more than kMaxPathText bytes of an over-long or
    // unterminated argument are read.
    return CutToPathLimit(std::string(text, strnlen(text, kvr_ex::kMaxPathText)));
}

std::string CutToPathLimit(std::string path) {
    if (path.size() > kvr_ex::kMaxPathText)
        path.resize(kvr_ex::kMaxPathText);
    return path;
}

std::string ExtractionFolder(std::string_view destination, std::string_view archivePath) {
    if (destination.empty())
        return CutToPathLimit(std::string(WithoutExtension(archivePath)));
    return CutToPathLimit(JoinPath(destination, WithoutExtension(LastComponent(archivePath))));
}

std::string TargetArchive(std::string_view sourceFolder, std::string_view destination) {
    if (destination.empty())
        return CutToPathLimit(std::string(sourceFolder) + ".pbo");
    // Source "D:\mods\data" with destination "E:\out" gives "E:\out\data.pbo".
    return CutToPathLimit(JoinPath(destination, LastComponent(sourceFolder)) + ".pbo");
}

}  // namespace kvr
