/*
 * Writes unpacked entries under an output folder on POSIX systems, through descriptors relative to
 * an open root, so each name resolves inside a folder already entered. open creates and opens the
 * root. create walks the entry's folders with enterFolders, checks what stands at the leaf, and
 * opens a new hidden file beside it. It stores that folder's descriptor and the file in the
 * EntryFile, which then takes appended bytes and, in finish, is checked again, timed, closed and
 * renamed. Exists, IsFolder, BlockedFolder and RemoveBlocking work from plain paths instead and
 * need no open root.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "core/entry_name.h"
#include "disk/existing_file.h"
#include "disk/file_io.h"
#include "disk/output_folder.h"

namespace pbo {

namespace {

// Owns one file descriptor and closes it on reset or destruction; -1 marks no descriptor. Its move
// members leave the source at -1, and they suppress the implicit copies.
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
    // Hands the descriptor out without closing it, so that the caller's own close can report its
    // error, as setTimeAndClose does.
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

// write may take fewer bytes than asked. The loop advances past what was written, retries on
// EINTR, and fails only on any other error.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes, std::string& reason) {
    while (!bytes.empty()) {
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

// What stands at `leaf` in the folder, links not followed.
Occupant OccupantAt(int folder, const std::string& leaf) {
    struct stat existing {};
    // Any fstatat failure, not only a missing name, is reported as Nothing.
    if (::fstatat(folder, leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0)
        return Occupant::Nothing;
    return S_ISLNK(existing.st_mode)   ? Occupant::Link
           : S_ISDIR(existing.st_mode) ? Occupant::Folder
                                       : Occupant::File;
}

// Renames `from` to `to` in the folder unless something stands at `to`.
bool RenameNotReplacing(int folder, const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    // With RENAME_NOREPLACE the kernel refuses when `to` exists. Only EINVAL or ENOSYS, meaning
    // the flag is not supported, falls through to the linkat path; any other error, EEXIST
    // included, stays in errno for takeName's message.
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without it: a second link made exclusively, the first removed.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0)
        return false;
    ::unlinkat(folder, from.c_str(), 0);
    // linkat also fails with EEXIST when `to` exists, so this path never replaces either.
    return true;
}

}  // namespace

// `exists` is true from a successful create until the rename or a removal. It guards remove, so
// the hidden name is unlinked at most once and never after finish has given the file its name.
struct EntryFile::Impl {
    Descriptor folder;
    Descriptor file;
    std::string hidden;  // its name until finished
    std::string leaf;    // the entry's name in the folder
    bool exists = false;

    void remove() {
        if (!exists)
            return;
        file.reset();
        ::unlinkat(folder.get(), hidden.c_str(), 0);
        exists = false;
    }
};

EntryFile::EntryFile() : impl_(std::make_unique<Impl>()) {}
EntryFile::~EntryFile() {
    // An EntryFile destroyed before finish succeeds removes its hidden file here.
    impl_->remove();
}

bool EntryFile::append(std::span<const std::uint8_t> bytes, std::string& reason) {
    return WriteAll(impl_->file.get(), bytes, reason);
}

void EntryFile::discard() {
    impl_->remove();
}

bool EntryFile::mayTakeName(std::string_view suffix, bool replace, std::string& reason) const {
    const Impl& f = *impl_;
    // The target, the leaf plus `suffix`, is examined without following a link; MayWriteAt decides
    // from what stands there and from `replace`.
    return MayWriteAt(OccupantAt(f.folder.get(), f.leaf + std::string(suffix)), replace, reason);
}

bool EntryFile::setTimeAndClose(std::int32_t timeStamp, std::string& reason) {
    Impl& f = *impl_;
    // Access and modification times both take the stamp with zero nanoseconds. futimens works
    // through the open descriptor, so it must come before the close.
    const struct timespec times[2] = {{timeStamp, 0}, {timeStamp, 0}};
    if (::futimens(f.file.get(), times) != 0) {
        reason = "cannot set its time: " + SystemReason();
        return false;
    }
    // release() gives up ownership first, so Descriptor never closes this number a second time,
    // whatever close returns.
    if (::close(f.file.release()) != 0) {
        reason = SystemReason();  // a full disk may show only here
        return false;
    }
    return true;
}

bool EntryFile::takeName(std::string_view suffix, bool replace, std::string& reason) {
    Impl& f = *impl_;
    const std::string target = f.leaf + std::string(suffix);
    // With `replace`, renameat puts the new file over any existing one; without it,
    // RenameNotReplacing refuses one. EEXIST is reported as the short reason "exists".
    if (!(replace
              ? ::renameat(f.folder.get(), f.hidden.c_str(), f.folder.get(), target.c_str()) == 0
              : RenameNotReplacing(f.folder.get(), f.hidden, target))) {
        reason = errno == EEXIST ? "exists" : "cannot rename it: " + SystemReason();
        return false;
    }
    // Cleared after the rename, so discard and the destructor leave the entry's new name alone.
    f.exists = false;
    return true;
}

struct OutputFolder::Impl {
    Descriptor root;

    // Enters (creating where missing) each folder of `parts` but the last, never
    // through a link; the last folder's descriptor, or an invalid one with a reason.
    Descriptor enterFolders(const std::vector<std::string>& parts, std::string& reason) const {
        // Works on a dup of the root, so each reassignment of `folder` closes only a copy, never
        // the root itself.
        Descriptor folder(::dup(root.get()));
        std::string walked;
        // The last part is the file's own name, so only the parts before it are entered.
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            walked += parts[i] + "/";
            const char* name = parts[i].c_str();
            int next =
                ::openat(folder.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // A missing folder is made and opened again. EEXIST from mkdirat also falls through to
            // that second open, which still refuses a link or a file.
            if (next < 0 && errno == ENOENT) {
                if (::mkdirat(folder.get(), name, 0777) != 0 && errno != EEXIST) {
                    reason = "cannot create folder " + walked + ": " + SystemReason();
                    return Descriptor();
                }
                next =
                    ::openat(folder.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            }
            if (next < 0) {
                // O_NOFOLLOW on a link gives ELOOP and O_DIRECTORY on a file gives ENOTDIR; both
                // are reported as a blocked place rather than followed.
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
    // The root is the one folder opened by its path; everything below it is reached relative to
    // this descriptor.
    impl_->root = Descriptor(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!impl_->root.valid()) {
        reason = "cannot open folder: " + SystemReason();
        return false;
    }
    return true;
}

namespace {

// Entry names separate folders with "\", paths on this system with "/".
std::string PosixRelative(std::string_view entryName) {
    std::string relative(entryName);
    for (auto& c : relative)
        if (c == '\\')
            c = '/';
    return relative;
}

}  // namespace

bool OutputFolder::Exists(const std::filesystem::path& root, std::string_view entryName) {
    struct stat info {};
    // AT_FDCWD with a joined path lets these checks run before open(); with AT_SYMLINK_NOFOLLOW, a
    // link counts as existing even when it is broken.
    return ::fstatat(AT_FDCWD, (root / PosixRelative(entryName)).c_str(), &info,
                     AT_SYMLINK_NOFOLLOW) == 0;
}

bool OutputFolder::IsFolder(const std::filesystem::path& root, std::string_view entryName) {
    struct stat info {};
    // A link to a folder gives false, since its own mode, not its target's, is examined.
    return ::fstatat(AT_FDCWD, (root / PosixRelative(entryName)).c_str(), &info,
                     AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(info.st_mode);
}

std::string OutputFolder::BlockedFolder(const std::filesystem::path& root,
                                        std::string_view entryName, bool& link) {
    const auto parts = core::EntryNameParts(entryName);
    std::string walked;
    // Checks each folder on the way from the top. The first missing one ends the walk with an
    // empty name, since it and all below will be made. The first that is not a folder is returned
    // with "\" separators, with `link` set.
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
    // unlink removes a file or a link itself and fails on a folder, so what a link points to is
    // never touched.
    if (::unlink((root / PosixRelative(relative)).c_str()) != 0) {
        reason = SystemReason();
        return false;
    }
    return true;
}

bool OutputFolder::create(std::string_view entryName, bool replace, EntryFile& file,
                          std::string& reason) {
    const auto parts = core::EntryNameParts(entryName);
    EntryFile::Impl& f = *file.impl_;
    // Any hidden file left from an earlier create on this EntryFile is removed first.
    f.remove();
    f.folder = impl_->enterFolders(parts, reason);
    if (!f.folder.valid())
        return false;
    f.leaf = parts.back();
    // The first check at the leaf; finish checks again, since something may appear there while the
    // file is written.
    if (!file.mayTakeName("", replace, reason))
        return false;
    f.hidden = ReplacementName(f.leaf);
    // O_EXCL with O_NOFOLLOW fails on any name or link already standing there, so the hidden file
    // is always newly made.
    f.file = Descriptor(::openat(f.folder.get(), f.hidden.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!f.file.valid()) {
        reason = "cannot create: " + SystemReason();
        return false;
    }
    // From here discard or the destructor unlinks the hidden file, unless takeName has renamed it.
    f.exists = true;
    return true;
}

}  // namespace pbo
