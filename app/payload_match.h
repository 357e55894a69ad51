#pragma once

// Whether an unpacked archive already holds its payload group byte for byte.

#include <string>

// Whether an unpacked archive already holds its payload group: every file under
// `payloadFolder` (at any depth) is present at the same inner path under
// `unpackedFolder` with identical bytes. False for a group without files, so that
// an archive with nothing to patch goes the ordinary way. Files found only in the
// unpacked folder do not count.

namespace patcher {

bool PayloadsAlreadyInPlace(const std::string& payloadFolder, const std::string& unpackedFolder);

}  // namespace patcher
