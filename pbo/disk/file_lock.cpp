#include "disk/file_lock.h"

#ifdef _WIN32
#include <windows.h>

#include "disk/system_path.h"
#include "win32/no_follow.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pbo {

#ifdef _WIN32
bool LockWhileWriting(std::FILE*) {
    return true;  // the C library opens files without FILE_SHARE_DELETE
}

bool RemoveIfAbandoned(const std::filesystem::path& path) {
    // Opened for deletion without sharing it, which is refused while its writer has
    // it open; then proved to be the file of that name itself, not what a link there
    // leads to (Wine follows a link even when asked not to, and deleting it by name
    // would remove the link's target), and removed through that handle.
    const std::filesystem::path item = SystemPath(path);
    const win32::FileHandle folder =
        win32::OpenItem(item.parent_path().native(), FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    const win32::FileHandle file = win32::OpenItem(item.native(), DELETE | FILE_READ_ATTRIBUTES, 0);
    if (!folder.valid() || !file.valid())
        return false;
    const DWORD attributes = win32::AttributesOf(file.get());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        !win32::IsItemAt(file.get(), win32::PlaceOf(folder.get()), item.filename().native()))
        return false;
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                      sizeof disposition) != FALSE;
}
#else
bool LockWhileWriting(std::FILE* file) {
    return ::flock(fileno(file), LOCK_EX | LOCK_NB) == 0;
}

bool RemoveIfAbandoned(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    // Only a file of its own name, unlocked; removed while the lock is held, so
    // that no writer can take it up in between.
    const bool abandoned =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool removed = abandoned && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}
#endif

}  // namespace pbo
