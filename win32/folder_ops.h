#pragma once

// Questions to the file system about paths, and making folders.

#include <string>

namespace win32 {

bool FileExists(const std::string& path);  // a folder there does not count
bool FolderExists(const std::string& path);

// Creates a folder and every missing parent, outermost first; true when the
// folder exists afterwards. Drive roots and UNC heads simply fail to be created
// and are passed over.
bool CreateFolderChain(const std::string& path);

// The folder of the running program, with its trailing "\".
std::string ProgramFolder();

}  // namespace win32
