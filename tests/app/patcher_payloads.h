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

// The archives the patcher asks for, in order: its resource ARCHIVES of type
// PATCHINFO, one base name a line. False, with the reason, when it is missing.
bool LoadArchiveList(const std::string& patcherPath, std::vector<std::string>& bases,
                     std::string& error);

// False, with the reason in `error`, when the file or a resource is missing.
bool LoadPayloads(const std::string& patcherPath, const std::vector<demo::ManifestRow>& rows,
                  std::vector<Payload>& payloads, std::string& error);

}  // namespace e2e
