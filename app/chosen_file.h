#pragma once

// The checks on the archive path the user chose, made before any archive is touched.

#include <string_view>

// Checks made on the path the user chose before any archive is touched.

namespace patcher {

// Whether the chosen file bears the archive's name, compared without regard to
// letter case (ASCII letters; archive names are plain ASCII).
bool ChosenFileMatches(std::string_view chosenPath, std::string_view archiveName);

// Whether the codec library can hold the path whole (kvr_ex::kMaxPathText).
bool ChosenPathFits(std::string_view chosenPath);

}  // namespace patcher
