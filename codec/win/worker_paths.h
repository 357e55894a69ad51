#pragma once

// Path texts as the workers form them. Every path and entry name the library holds
// is at most kvr_ex::kMaxPathText characters; longer texts are cut, never refused.

#include <string>
#include <string_view>

namespace kvr {

// A zero-terminated argument (null reads as empty), cut to the path limit.
std::string CopyPathArgument(const char* text);
std::string CutToPathLimit(std::string path);

// The extraction folder of an archive: destination folder + archive name without
// its extension, or, with no destination, the archive path without it. Cut.
std::string ExtractionFolder(std::string_view destination, std::string_view archivePath);

// The archive a packer writes for a source folder (trailing "\" already removed).
std::string TargetArchive(std::string_view sourceFolder, std::string_view destination);

}  // namespace kvr
