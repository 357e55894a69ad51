#pragma once

#include <string>

// A folder of its own under the system's temporary folder, removed with everything
// in it when the test ends. Paths use backslashes and end without one.
class TempTree {
  public:
    TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;
    ~TempTree();

    const std::string& Root() const { return root_; }
    std::string Path(const std::string& relative) const { return root_ + "\\" + relative; }

    // Writes a file, creating the folders above it.
    void Write(const std::string& relative, const std::string& content) const;

  private:
    std::string root_;
};

std::string ReadFileText(const std::string& path);
bool FileExists(const std::string& path);
