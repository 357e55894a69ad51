#pragma once

// The tool's exit codes.

namespace pbo {

// The tool's contract with scripts: these values and nothing else.
enum ExitCode : int {
    kExitOk = 0,
    // The archive is damaged, a checksum failed, or entries were left out of an
    // unpack (names that cannot be files, names that clash in letter case).
    kExitDamaged = 1,
    kExitDifferent = 1,      // diff: the archives' entries differ
    kExitFailure = 2,        // usage error, or a file that cannot be read, written or packed
    kExitInterrupted = 130,  // stopped by Ctrl-C, SIGINT or SIGTERM, its litter removed
    // The reader of stdout went away (`pbo list a.pbo | head -1`): stopped without a
    // message, its litter removed; the code a shell gives a program SIGPIPE ends.
    kExitOutputClosed = 141,
};

}  // namespace pbo
