#pragma once

// The library's error texts and the one message box that shows them.

#include <windows.h>

#include <string>

namespace kvr {

// The library's texts for its users. The misspellings ("occured", "exists",
// "Cann't", "abortred") are the texts the library has always shown, which callers
// and users may match on: they are kept on purpose.
inline constexpr const char* kErrorCaption = "Error has occured";
inline constexpr const char* kFolderMissing = "Directory does not exists";
inline constexpr const char* kFileMissing = "File does not exists";
inline constexpr const char* kCannotCreateArchive = "Cann't create file: ";
inline constexpr const char* kArchiveHeldOpen = "File can be opened by other process.";

// The library's one form of message: owned by the caller's window, OK only, no
// icon; waits for the user.
void ShowErrorBox(HWND owner, const std::string& text);

// "<words>: \r\n<path>\r\nProcess abortred." for a missing input.
std::string MissingInputText(const char* what, const std::string& path);

}  // namespace kvr
