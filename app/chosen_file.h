#pragma once

#include <cstddef>
#include <string_view>

// Checks made on the path the user chose before any archive is touched.

// The longest path the codec library holds (its path buffers take 255 characters).
constexpr std::size_t kMaxLibraryPath = 255;

// The last component of a path: everything after its last backslash or colon.
std::string_view FileNameOf(std::string_view path);

// The folder of a path: everything up to and including its last backslash or colon.
std::string_view FolderOf(std::string_view path);

// Whether the chosen file bears the archive's name, compared without regard to
// letter case (ASCII letters; archive names are plain ASCII).
bool ChosenFileMatches(std::string_view chosen_path, std::string_view archive_name);

bool ChosenPathFits(std::string_view chosen_path);
