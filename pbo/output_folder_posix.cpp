/*
 * Writes unpacked entries under an output folder on POSIX systems. open() creates the root and
 * keeps a descriptor to it. write() walks each entry's folders from that descriptor with openat
 * and O_NOFOLLOW, so no link on the way is followed. It then creates the file exclusively, or
 * writes a replacement beside the old file and renames it over the old one. The static path checks
 * use fstatat or unlink, which do not follow a final link.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "entry_name.h"
#include "existing_file.h"
#include "file_io.h"
#include "output_folder.h"

namespace pbo {

namespace {

// Owns one file descriptor and closes it on destruction or reset. A move hands ownership over and
// leaves the source at -1; release() gives the descriptor up without closing it.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

std::string SystemReason() {
    return ReasonFromErrno(errno, "failed");
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes, std::string& reason) {
    while (!bytes.empty()) {
        // write may take fewer bytes than asked, so the rest is retried from where it stopped. A
        // call interrupted by a signal (EINTR) is simply repeated.
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            reason = SystemReason();
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

struct OutputFolder::Impl {
    Descriptor root;

    // Enters (creating where missing) each folder of `parts` but the last, never
    // through a link; the last folder's descriptor, or an invalid one with a reason.
    Descriptor enterFolders(const std::vector<std::string>& parts, std::string& reason) const {
        // A duplicate of the root, so the walk can replace and close its own descriptor at each
        // step without closing the root.
        Descriptor folder(::dup(root.get()));
        std::string walked;
        // Every part but the last is a folder. For parts {"a", "b", "c.txt"}, the loop enters a,
        // then b, and leaves c.txt to the caller.
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            walked += parts[i] + "/";
            const char* name = parts[i].c_str();
            int next =
                ::openat(folder.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0 && errno == ENOENT) {
                // EEXIST is tolerated when the folder appeared between the failed open and
                // mkdirat; the second open decides whether it can be entered.
                if (::mkdirat(folder.get(), name, 0777) != 0 && errno != EEXIST) {
                    reason = "cannot create folder " + walked + ": " + SystemReason();
                    return Descriptor();
                }
                next =
                    ::openat(folder.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            }
            if (next < 0) {
                // O_NOFOLLOW on a link gives ELOOP, and O_DIRECTORY on a non-folder gives ENOTDIR.
                // Both are reported as a blocked path rather than as a system error.
                reason = errno == ELOOP || errno == ENOTDIR
                             ? walked + " is a file or a link where a folder must go; not followed"
                             : "cannot enter folder " + walked + ": " + SystemReason();
                return Descriptor();
            }
            folder = Descriptor(next);
        }
        return folder;
    }
};

OutputFolder::OutputFolder() : impl_(std::make_unique<Impl>()) {}
OutputFolder::~OutputFolder() = default;

bool OutputFolder::open(const std::filesystem::path& root, std::string& reason) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) {
        reason = "cannot create folder: " + ec.message();
        return false;
    }
    impl_->root = Descriptor(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!impl_->root.valid()) {
        reason = "cannot open folder: " + SystemReason();
        return false;
    }
    return true;
}

namespace {

std::string PosixRelative(std::string_view entryName) {
    std::string relative(entryName);
    // Entry names put "\" between folders, and POSIX paths need "/".
    for (auto& c : relative)
        if (c == '\\')
            c = '/';
    return relative;
}

}  // namespace

bool OutputFolder::Exists(const std::filesystem::path& root, std::string_view entryName) {
    struct stat info {};
    return ::fstatat(AT_FDCWD, (root / PosixRelative(entryName)).c_str(), &info,
                     AT_SYMLINK_NOFOLLOW) == 0;
}

bool OutputFolder::IsFolder(const std::filesystem::path& root, std::string_view entryName) {
    struct stat info {};
    return ::fstatat(AT_FDCWD, (root / PosixRelative(entryName)).c_str(), &info,
                     AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(info.st_mode);
}

std::string OutputFolder::BlockedFolder(const std::filesystem::path& root,
                                        std::string_view entryName, bool& link) {
    const auto parts = core::EntryNameParts(entryName);
    std::string walked;
    // Each prefix of the entry's folders is examined in turn without following a link. The first
    // prefix that exists but is not a folder is returned, and link says whether it is a symbolic
    // link. For "a\b\c" where a is a file, "a" comes back.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        walked += (i == 0 ? "" : "\\") + parts[i];
        struct stat info {};
        if (::fstatat(AT_FDCWD, (root / PosixRelative(walked)).c_str(), &info,
                      AT_SYMLINK_NOFOLLOW) != 0)
            return {};  // missing: made when the entry is written
        if (!S_ISDIR(info.st_mode)) {
            link = S_ISLNK(info.st_mode);
            return walked;
        }
    }
    return {};
}

bool OutputFolder::RemoveBlocking(const std::filesystem::path& root, std::string_view relative,
                                  std::string& reason) {
    if (::unlink((root / PosixRelative(relative)).c_str()) != 0) {
        reason = SystemReason();
        return false;
    }
    return true;
}

bool OutputFolder::write(std::string_view entryName, std::span<const std::uint8_t> contents,
                         std::int32_t timeStamp, bool replace, std::string& reason) {
    const auto parts = core::EntryNameParts(entryName);
    Descriptor folder = impl_->enterFolders(parts, reason);
    if (!folder.valid())
        return false;
    const std::string& leaf = parts.back();

    struct stat existing {};
    Occupant occupant = Occupant::Nothing;
    // The leaf, examined without following a link, decides the occupant that MayWriteAt weighs
    // against replace.
    if (::fstatat(folder.get(), leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        occupant = S_ISLNK(existing.st_mode)   ? Occupant::Link
                   : S_ISDIR(existing.st_mode) ? Occupant::Folder
                                               : Occupant::File;
    if (!MayWriteAt(occupant, replace, reason))
        return false;
    const bool exists = occupant != Occupant::Nothing;
    // A new file: the entry's own name, created exclusively. A replacement: a new
    // file beside it, renamed over it once complete.
    const std::string created = exists ? ReplacementName(leaf) : leaf;
    // With O_EXCL and O_NOFOLLOW, the call fails if anything, a link included, already holds the
    // created name. An existing file is therefore never written through.
    Descriptor file(::openat(folder.get(), created.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.valid()) {
        reason = "cannot create: " + SystemReason();
        return false;
    }
    // Access and modification times are both set to the entry's stamp, in whole seconds.
    const struct timespec times[2] = {{timeStamp, 0}, {timeStamp, 0}};
    bool ok = WriteAll(file.get(), contents, reason);
    if (ok && ::futimens(file.get(), times) != 0) {
        reason = "cannot set its time: " + SystemReason();
        ok = false;
    }
    // release() hands the descriptor to close so its result can be checked, and the destructor
    // does not close it again.
    if (ok && ::close(file.release()) != 0) {
        reason = SystemReason();  // a full disk may show only here
        ok = false;
    }
    if (ok && exists &&
        ::renameat(folder.get(), created.c_str(), folder.get(), leaf.c_str()) != 0) {
        reason = "cannot replace: " + SystemReason();
        ok = false;
    }
    // On any failure the partly written file is removed. For a replacement, that is the file
    // beside the original, and the original stays as it was.
    if (!ok)
        ::unlinkat(folder.get(), created.c_str(), 0);
    return ok;
}

}  // namespace pbo
