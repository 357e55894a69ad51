#pragma once

// The folder an archive is unpacked into, and the one way files are written under
// it. Nothing is ever written outside it: each folder on the way to an entry is
// created or entered without following a link (openat with O_NOFOLLOW and
// O_DIRECTORY on Unix; each part checked for a reparse point on Windows), and a
// link where an entry's file or folder would go is refused, never written through.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace pbo {

// A file being written in pieces, under a hidden name beside the entry's until
// finish() gives it its name: an entry found damaged only at its end never stands
// under its own name. Removed when it is destroyed unfinished.
class EntryFile {
  public:
    EntryFile();
    ~EntryFile();
    EntryFile(const EntryFile&) = delete;
    EntryFile& operator=(const EntryFile&) = delete;

    bool append(std::span<const std::uint8_t> bytes, std::string& reason);

    // Sets the file's time, closes it and renames it to the entry's name with
    // `suffix` appended: over an existing file only with `replace`. A failure
    // removes it.
    bool finish(std::string_view suffix, std::int32_t timeStamp, bool replace, std::string& reason);

    // Removes it now.
    void discard();

  private:
    friend class OutputFolder;
    struct Impl;
    // The steps of finish(), each system's own: whether the file may take the
    // entry's name with `suffix`, its time set and the file closed, and the rename
    // (which leaves nothing to remove).
    bool mayTakeName(std::string_view suffix, bool replace, std::string& reason) const;
    bool setTimeAndClose(std::int32_t timeStamp, std::string& reason);
    bool takeName(std::string_view suffix, bool replace, std::string& reason);
    std::unique_ptr<Impl> impl_;
};

class OutputFolder {
  public:
    OutputFolder();
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Creates the folder (and its parents) when missing, and holds it open.
    bool open(const std::filesystem::path& root, std::string& reason);

    // Whether something (file, folder or link) already stands at the entry's place.
    // Works before open() as well, from the path alone.
    static bool Exists(const std::filesystem::path& root, std::string_view entryName);

    // Whether a folder (not a link to one) stands at the entry's place, where its
    // file must go: never replaced by a file. Works before open() as well.
    static bool IsFolder(const std::filesystem::path& root, std::string_view entryName);

    // What stands where one of the entry's folders must go, when that is not a
    // folder: a file or a link (never followed). Its relative name ("\"
    // separators) and `link` set, or an empty name when every folder on the way
    // is a folder or missing. Works before open(), from the path alone.
    static std::string BlockedFolder(const std::filesystem::path& root, std::string_view entryName,
                                     bool& link);

    // Removes the file or link (never a folder, never what a link points to) at
    // `relative`, so that a folder can be made there.
    static bool RemoveBlocking(const std::filesystem::path& root, std::string_view relative,
                               std::string& reason);

    // Writes the entry (a safe name, "\" separators) with its time stamp. With
    // `replace`, an existing file is replaced as a whole (a new file renamed over
    // it, so a hard link to it keeps its old contents); without, an existing one
    // is an error. A partial file is removed when writing fails.
    bool write(std::string_view entryName, std::span<const std::uint8_t> contents,
               std::int32_t timeStamp, bool replace, std::string& reason);

    // Begins the entry's file, to be written in pieces into `file`, by the same
    // rules as write(): the entry's folders are made, and what stands at its name
    // is checked now and again when it is finished.
    bool create(std::string_view entryName, bool replace, EntryFile& file, std::string& reason);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pbo
