#pragma once

#include <array>
#include <string_view>

namespace demo {

// The patcher's archive list, in the order it asks for them.
inline constexpr std::array<std::string_view, 5> kArchiveBases = {
    "WRMCONFIG", "WRMKORV1", "WRMKORV2", "WRMKORV3", "WRMKORV5"};

}  // namespace demo
