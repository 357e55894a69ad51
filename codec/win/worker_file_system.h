#pragma once

// The workers' work on the contents of files goes through this interface, so that
// tests can replace it with one that fails at a chosen step (a full disk, an
// unreadable source file, a rename refused) without touching the real disk's state.
// Through it go: opening and reading the archive to unpack and the files to pack;
// creating, writing, timing and closing every file written (unpacked files and the
// new archive); removing an unpacked file that could not be completed; and the
// pack's deletes and renames of the archive, its backup and its unfinished copy.
// Not through it: existence tests of files and folders (win32/folder_ops.h),
// creating folders (entry_folders.h), removing an earlier extraction folder
// (win32/tree_removal.h), the folder scan (source_folder_scan.h) and the claim of the unfinished
// name, which reads what a stopped pack left there (unfinished_archive.h).

#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace kvr {

enum class ReadStatus {
    Ok,
    CannotOpen,
    CannotRead,
    TooLarge,  // over kLargestEntrySize: no size field of the format can hold it
    NoMemory,  // no room in the address space for a view of the file
};

// A file open for reading, while others may read but not write it.
class InputFile {
  public:
    virtual ~InputFile() = default;
    // The size when it was opened.
    virtual std::uint64_t size() const = 0;
    // Reads up to `into.size()` bytes at the current position and sets `got` (0 at
    // the end of the file); false when the read fails.
    virtual bool read(std::span<std::uint8_t> into, std::size_t& got) = 0;
    // Bytes [offset, offset + length) of the file (all inside it, length at least 1)
    // as one read-only view, mapped in place: the process holds no copy, the system
    // pages it in as it is read. The view lives until the next call or the end of
    // this object; it takes no more address space than its length and the system's
    // granularity of mappings.
    virtual ReadStatus mapRange(std::uint64_t offset, std::size_t length,
                                std::span<const std::uint8_t>& view) = 0;
};

// A file open for writing at a current position.
class OutputFile {
  public:
    virtual ~OutputFile() = default;
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    virtual bool seek(std::uint64_t offset) = 0;
    // Sets the last-write time; the creation and last-access times stay. Set it
    // after the last write, which would otherwise move it again.
    virtual bool setLastWriteTime(const FILETIME& time) = 0;
    // Asks the system to put everything written so far on the disk itself.
    virtual bool flush() = 0;
    // Closes the file; false when the system reports that the data did not land.
    virtual bool close() = 0;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // Opens an existing file for reading; null and `status` when it cannot.
    virtual std::unique_ptr<InputFile> openFile(const std::string& path, ReadStatus& status) = 0;
    // Creates the file afresh for reading and writing; null when it cannot be created.
    // Whatever file or link stood at `path` is removed as a name first, never written
    // through (win32::CreateFreshFile): a link planted there leads nowhere, and a file
    // that has other names keeps its contents under them.
    virtual std::unique_ptr<OutputFile> createFile(const std::string& path) = 0;
    virtual bool deleteFile(const std::string& path) = 0;
    // Renames `from` to `to`; with `replace`, in one step over whatever `to` is, the
    // rename written through to the disk before it returns.
    virtual bool moveFile(const std::string& from, const std::string& to, bool replace) = 0;
};

// The real thing, over CreateFileA, ReadFile, file mappings, win32::CreateFreshFile,
// WriteFile, SetFileTime, DeleteFileA and MoveFileExA.
class Win32FileSystem final : public FileSystem {
  public:
    std::unique_ptr<InputFile> openFile(const std::string& path, ReadStatus& status) override;
    std::unique_ptr<OutputFile> createFile(const std::string& path) override;
    bool deleteFile(const std::string& path) override;
    bool moveFile(const std::string& from, const std::string& to, bool replace) override;
};

}  // namespace kvr
