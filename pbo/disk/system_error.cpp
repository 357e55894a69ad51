/*
 * Turns system error codes into message text. On Windows a Win32 code is looked up in a table
 * first and is otherwise given the system's own text. C library failures consult _doserrno before
 * errno, and a failed write is called a full disk when the volume has less free room than the
 * write wanted. Elsewhere, errno values go through strerror.
 */
#include "disk/system_error.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include "disk/native_names.h"
#include "disk/system_path.h"
#endif

namespace pbo {

#ifdef _WIN32

namespace {

struct ErrorText {
    DWORD error;
    const char* text;
};

// The errors a modder meets, in words that name the cause; a file held by the game
// or an editor above all, which the system's texts and errno both word poorly.
constexpr ErrorText kErrorTexts[] = {
    {ERROR_FILE_NOT_FOUND, "No such file or directory"},
    {ERROR_PATH_NOT_FOUND, "No such file or directory"},
    {ERROR_ACCESS_DENIED, "Permission denied"},
    {ERROR_SHARING_VIOLATION, "The file is in use by another process"},
    {ERROR_LOCK_VIOLATION, "The file is in use by another process (part of it is locked)"},
    {ERROR_USER_MAPPED_FILE, "The file is in use by another process (it is mapped)"},
    {ERROR_DISK_FULL, "No space left on device"},
    {ERROR_HANDLE_DISK_FULL, "No space left on device"},
    {ERROR_WRITE_PROTECT, "Read-only file system (the disk is write-protected)"},
    {ERROR_NOT_READY, "The drive is not ready"},
    {ERROR_FILE_EXISTS, "File exists"},
    {ERROR_ALREADY_EXISTS, "File exists"},
    {ERROR_DIR_NOT_EMPTY, "Directory not empty"},
    {ERROR_FILENAME_EXCED_RANGE, "File name too long"},
    {ERROR_BROKEN_PIPE, "Broken pipe"},
    {ERROR_NO_DATA, "Broken pipe"},
    {ERROR_PIPE_NOT_CONNECTED, "Broken pipe"},
    {ERROR_NOT_ENOUGH_MEMORY, "Cannot allocate memory"},
    {ERROR_OUTOFMEMORY, "Cannot allocate memory"},
    {ERROR_CRC, "Input/output error (a read failed its check)"},
    {ERROR_READ_FAULT, "Input/output error"},
    {ERROR_WRITE_FAULT, "Input/output error"},
    {ERROR_IO_DEVICE, "Input/output error"},
};

// The system's own text for `error`, without its line break and final full stop.
std::string FormattedMessage(DWORD error) {
    // FormatMessageW allocates the buffer; it is copied and then freed with LocalFree, and a
    // failed lookup gives "system error " and the number.
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr)
        return "system error " + std::to_string(error);
    std::wstring wide(text, length);
    LocalFree(text);
    // A text ending in ".\r\n" loses all three characters, so messages can be embedded in the
    // tool's own sentences.
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.'))
        wide.pop_back();
    return Utf8FromUtf16(wide);
}

}  // namespace

std::string SystemErrorText(unsigned long error) {
    // Several codes share one text; any code the table lacks falls through to the system's text.
    for (const auto& known : kErrorTexts)
        if (known.error == error)
            return known.text;
    return FormattedMessage(error);
}

std::string ReasonFromErrorCode(const std::error_code& error) {
    // On Windows the system category holds Win32 codes, so they get the table's words; generic
    // errno codes keep the library's message.
    if (error.category() == std::system_category())
        return SystemErrorText(static_cast<unsigned long>(error.value()));
    return error.message();
}

void ClearLibraryError() {
    errno = 0;
    // Both are cleared so that a value left by an earlier call is not reported for the next one.
    _doserrno = 0;
}

std::string LibraryErrorReason(const char* fallback) {
    // The Win32 error is preferred because errno folds several causes into one.
    if (_doserrno != 0)
        return SystemErrorText(_doserrno);
    return ReasonFromErrno(errno, fallback);
}

std::string WriteErrorReason(const std::filesystem::path& file, std::uintmax_t wanted,
                             const char* fallback) {
    // Only when the library kept no Win32 error is free space checked, on the file's folder with a
    // trailing separator. For instance, 10 MB wanted with 4 MB free gives the full-disk text; if
    // the query fails, the usual reason follows.
    if (_doserrno == 0) {
        ULARGE_INTEGER room;
        const std::filesystem::path folder = SystemPath(file).parent_path() / L"";
        if (GetDiskFreeSpaceExW(folder.c_str(), &room, nullptr, nullptr) && room.QuadPart < wanted)
            return SystemErrorText(ERROR_DISK_FULL);
    }
    return LibraryErrorReason(fallback);
}

bool IsClosedPipe(unsigned long error) {
    // Wine gives a pipe whose reader closed as not connected.
    return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
           error == ERROR_PIPE_NOT_CONNECTED;
}

#else

std::string SystemErrorText(unsigned long error) {
    return std::strerror(static_cast<int>(error));
}

std::string ReasonFromErrorCode(const std::error_code& error) {
    return error.message();
}

void ClearLibraryError() {
    errno = 0;
}

std::string LibraryErrorReason(const char* fallback) {
    return ReasonFromErrno(errno, fallback);
}

std::string WriteErrorReason(const std::filesystem::path&, std::uintmax_t, const char* fallback) {
    return LibraryErrorReason(fallback);
}

bool IsClosedPipe(unsigned long error) {
    return error == EPIPE;
}

#endif

// Zero means no error was recorded, so the caller's `fallback` is used.
std::string ReasonFromErrno(int error, const char* fallback) {
    return error != 0 ? std::strerror(error) : fallback;
}

}  // namespace pbo
