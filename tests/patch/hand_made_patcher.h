#pragma once

// A patcher made by hand for the tests: a minimal program (tests/pe/test_image.h)
// carrying the resources a patcher carries, with a patch of two payloads in the
// archives A and B. No code runs in it; its resources are what counts.

#include <vector>

#include "pe/resource_tree.h"

namespace patch::test {

// The resources, as the project's build gives a patcher.
std::vector<pe::Resource> HandMadePatcherResources();
// The program holding `resources`.
pe::Bytes ProgramWith(const std::vector<pe::Resource>& resources);

}  // namespace patch::test
