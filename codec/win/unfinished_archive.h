#pragma once

// The name a packer writes a new archive under until it is complete. Only a
// finished, flushed archive is renamed to the archive's own name, so that a crash
// or a kill mid-pack never leaves a broken file where the game looks for the
// archive. The name is fixed per archive, so that the next pack of the same
// archive finds what a killed run left and removes it.

#include <span>
#include <string>
#include <string_view>

namespace kvr {

// The archive's path followed by ".kv~": four characters, like ".bak", so that
// every archive path the library accepts (255 characters) still fits MAX_PATH.
inline constexpr std::string_view kUnfinishedSuffix = ".kv~";
std::string UnfinishedArchivePath(std::string_view archivePath);

// True for the bytes a packer leaves under the unfinished name when it is stopped:
// nothing yet, or a whole header as the packers write it (every record stored or
// compressed, reserved 0) followed by any number of data bytes. A file of the
// user's that merely bears the name fails this test and is left alone.
bool LooksUnfinishedByPacker(std::span<const std::uint8_t> start);

// Frees the unfinished name of `archivePath` for this pack and returns the path to
// write the new archive under: the unfinished name, after removing what a stopped
// pack left there; or, when something else holds that name, a fresh file name in
// the archive's folder (created empty by the system, so the packer truncates it).
// Empty when neither can be had.
std::string ClaimUnfinishedPath(const std::string& archivePath);

}  // namespace kvr
