/*
 * Maps a whole file read-only: through CreateFileMappingW and MapViewOfFile on Windows, and
 * through mmap elsewhere. `open` first closes any earlier mapping, and each failure leaves the
 * object empty with `reason` set. An empty file opens successfully with nothing mapped, so bytes()
 * is an empty span.
 */
#include "archive/mapped_file.h"

#include "disk/system_error.h"

#ifdef _WIN32
#include <windows.h>

#include "disk/system_path.h"
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace pbo {

MappedFile::~MappedFile() {
    // Releases the view, and on Windows the handles too.
    close();
}

#ifdef _WIN32

namespace {
std::string LastErrorText(const char* what) {
    return std::string(what) + ": " + SystemErrorText(GetLastError());
}
}  // namespace

bool MappedFile::open(const std::filesystem::path& path, std::string& reason) {
    close();
    file_.reset(CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                            nullptr));
    if (!file_) {
        reason = LastErrorText("cannot open");
        return false;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_.get(), &size)) {
        reason = LastErrorText("cannot tell its size");
        close();
        return false;
    }
    // Where size_t is 32 bits, a file larger than SIZE_MAX cannot be viewed whole.
    if (static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX) {
        reason = "too large to map";
        close();
        return false;
    }
    // A zero-length file cannot be mapped, so success is returned with no view and bytes() stays
    // empty.
    if (size.QuadPart == 0)
        return true;
    mapping_.reset(CreateFileMappingW(file_.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping_) {
        reason = LastErrorText("cannot map");
        close();
        return false;
    }
    view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_READ, 0, 0, 0));
    if (!view_) {
        reason = LastErrorText("cannot map");
        close();
        return false;
    }
    data_ = static_cast<const std::uint8_t*>(view_.get());
    size_ = static_cast<std::size_t>(size.QuadPart);
    return true;
}

void MappedFile::close() {
    // Teardown runs in reverse order of creation: view, then mapping object, then file handle.
    view_.reset();
    mapping_.reset();
    file_.reset();
    data_ = nullptr;
    size_ = 0;
}

#else

bool MappedFile::open(const std::filesystem::path& path, std::string& reason) {
    close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        reason = "is a folder, not a file";
        ::close(fd);
        return false;
    }
    // An empty file cannot be mapped, so the descriptor is closed and success returned with
    // nothing mapped.
    if (st.st_size == 0) {
        ::close(fd);
        return true;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // errno is saved before ::close can change it.
    const int mapError = errno;
    ::close(fd);  // the mapping keeps the file
    if (view == MAP_FAILED) {
        reason = std::string("cannot map: ") + std::strerror(mapError);
        return false;
    }
    ::madvise(view, size, MADV_SEQUENTIAL);
    data_ = static_cast<const std::uint8_t*>(view);
    size_ = size;
    return true;
}

void MappedFile::close() {
    // `data_` is set only after a successful mmap, so an empty or failed open has nothing to
    // unmap.
    if (data_ != nullptr)
        ::munmap(const_cast<std::uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

#endif

}  // namespace pbo
