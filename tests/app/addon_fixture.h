#pragma once

// An add-on folder with the five archives, built by the test from generated
// trees that hold every file the payloads replace, with contents of their own,
// and other files besides. The original bytes are kept to check the outcome.

#include <map>
#include <string>
#include <vector>

#include "checks.h"
#include "demo_archive.h"
#include "manifest_reader.h"
#include "patcher_payloads.h"

namespace e2e {

struct FixtureArchive {
    std::string base;  // WRMCONFIG, ...
    std::string path;  // full Windows path of <base>.pbo
    demo::Bytes image;
    std::map<std::string, demo::Bytes> files;
};

class AddonFixture {
  public:
    // Replaces `folder` with a new add-on folder; `bytesPerArchive` is the
    // approximate content of each archive.
    AddonFixture(const std::string& folder, const std::vector<demo::ManifestRow>& rows,
                 std::size_t bytesPerArchive);
    // Takes the five archives that `folder` already holds (an earlier ".bak"
    // beside one is removed, so that the run's backup can be checked).
    explicit AddonFixture(const std::string& folder);

    const std::string& Folder() const { return folder_; }
    const std::vector<FixtureArchive>& Archives() const { return archives_; }
    const FixtureArchive& Archive(const std::string& base) const;
    bool Ok() const { return ok_; }

  private:
    std::string folder_;
    std::vector<FixtureArchive> archives_;
    bool ok_ = true;
};

bool ReadFileBytes(const std::string& path, demo::Bytes& bytes);
bool WriteFileBytes(const std::string& path, const demo::Bytes& bytes);
bool FileExists(const std::string& path);

// The archive now holds the files it held before, each payload of its group in
// place of the file of that inner path and every other file unchanged; the
// ".bak" beside it is the archive as it was.
void ExpectPatched(Checks& checks, const FixtureArchive& archive,
                   const std::vector<Payload>& payloads);
// The archive is byte for byte as before and has no ".bak".
void ExpectUntouched(Checks& checks, const FixtureArchive& archive);

}  // namespace e2e
