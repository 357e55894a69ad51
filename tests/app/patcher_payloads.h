#pragma once

// The payloads as the patcher carries them: row n of the patch manifest is the
// resource "PATCHn" of type "RCDATA1" in the patcher's own file, read here
// without running it, so the test keeps no second copy of the payload bytes.

#include <string>
#include <vector>

#include "demo_archive.h"
#include "manifest_reader.h"

namespace e2e {

struct Payload {
    std::string base;
    std::string innerPath;
    demo::Bytes bytes;
};

// False, with the reason in `error`, when the file or a resource is missing.
bool LoadPayloads(const std::string& patcherPath, const std::vector<demo::ManifestRow>& rows,
                  std::vector<Payload>& payloads, std::string& error);

}  // namespace e2e
