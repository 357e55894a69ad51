/*
 * Writes, reads and checks files under a TempFolder using backslash paths, creating any missing
 * parent folders before a write.
 */
#include "text_files.h"

#include <windows.h>

#include <fstream>
#include <sstream>

void WriteTextFile(const TempFolder& folder, const std::string& relative,
                   const std::string& content) {
    const std::string root = folder.text();
    const std::string path = folder.text(relative);
    // Each backslash past the root ends a parent folder, and they are created from the top down so
    // each call finds its parent present. A folder that already exists makes the call fail, and
    // that result is not checked.
    for (std::size_t i = root.size() + 1; i < path.size(); ++i) {
        if (path[i] == '\\') {
            CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
        }
    }
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
