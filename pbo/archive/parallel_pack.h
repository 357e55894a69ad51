#pragma once

// Making and writing the data blocks of a pack: the files are read and encoded on
// several threads, and their blocks written in the order of the entry table, so
// that the archive is the same byte for byte whatever the number of threads.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/archive_format.h"
#include "core/archive_writer.h"
#include "disk/file_io.h"
#include "disk/folder_scan.h"
#include "terminal/progress_bar.h"

namespace pbo {

// Writes the data block of every non-empty file of `files` to `out` in order and
// sets its record's data size in `records` (same order as `files`). With
// `autoStore`, a file whose compressed block would not be smaller is stored, and
// its record says so. Reports any failure itself (naming `archive`, the archive
// the user asked for, when the write fails) and returns false. An interrupt
// (interrupt.h) unwinds from here once the threads have stopped.
// `beforeBlock(i)`, when given, runs on the writing thread just before the block
// of files[i] is written, and once more with files.size() after the last: an
// edit writes there the blocks it copies between the files' own. Its false stops
// the writing (it has reported why).
bool WriteDataBlocks(const std::vector<ScannedFile>& files, core::PackMethod method, bool autoStore,
                     unsigned jobs, std::vector<core::EntryRecord>& records, FileWriter& out,
                     const std::filesystem::path& archive, ProgressBar& progress,
                     const std::function<bool(std::size_t)>& beforeBlock = {});

}  // namespace pbo
