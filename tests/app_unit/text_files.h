#pragma once

// Text files in the tests' one temporary folder (support/temp_folder.h), with
// backslash paths as the patcher's shell wrappers take them.

#include <string>

#include "temp_folder.h"

using support::TempFolder;

// Writes a file at `relative` under `folder`, creating the folders above it.
void WriteTextFile(const TempFolder& folder, const std::string& relative,
                   const std::string& content);
std::string ReadFileText(const std::string& path);
bool FileExists(const std::string& path);
