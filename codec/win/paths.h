#pragma once

// Path texts as the workers form them. Every path and entry name the library holds
// is at most 255 characters; longer texts are cut, never refused.

#include <cstddef>
#include <string>
#include <string_view>

namespace kvr {

inline constexpr std::size_t kMaxPath = 255;

// A zero-terminated argument (null reads as empty), cut to 255 characters.
std::string CopyPathArgument(const char* text);
std::string CutPath(std::string path);

bool FileExists(const std::string& path);  // a folder there does not count
bool FolderExists(const std::string& path);

// `folder` + "\" unless it already ends with one.
std::string JoinPath(std::string_view folder, std::string_view name);

// The part after the last "\" or ":".
std::string_view LastComponent(std::string_view path);

// The path without the extension of its last component (from its last "." on).
std::string_view WithoutExtension(std::string_view path);

// The extraction folder of an archive: destination folder + archive name without
// its extension, or, with no destination, the archive path without it. Cut to 255.
std::string ExtractionFolder(std::string_view destination, std::string_view archivePath);

// The archive a packer writes for a source folder (trailing "\" already removed).
std::string TargetArchive(std::string_view sourceFolder, std::string_view destination);

// Creates a folder and every missing parent; true when it exists afterwards.
bool CreateFolderPath(const std::string& path);

}  // namespace kvr
