#include "disk/file_lock.h"

#ifdef _WIN32
#include <windows.h>

#include "disk/system_path.h"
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
    // Refused with a sharing violation while its writer has it open.
    return DeleteFileW(SystemPath(path).c_str()) != 0;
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
