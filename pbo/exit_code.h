#pragma once

namespace pbo::cli {

// The tool's contract with scripts: these three values and nothing else.
enum ExitCode : int {
    kExitOk = 0,
    kExitDamaged = 1,  // the archive is damaged or a checksum failed
    kExitFailure = 2,  // usage error, or a file that cannot be read, written or packed
};

}  // namespace pbo::cli
