/*
 * Sets up the add-on folder for an end-to-end patch run and checks it afterwards. Each archive
 * named in patch::kArchiveBases is either generated and written, or read from an existing folder.
 * Its packed image and unpacked entries are kept in a FixtureArchive. ExpectPatched and
 * ExpectUntouched compare the folder after the run against those copies and report each difference
 * through Checks.
 */
#include "addon_fixture.h"

#include <windows.h>

#include <filesystem>
#include <fstream>

#include "demo_tree.h"
#include "patch_archives.h"

namespace e2e {

AddonFixture::AddonFixture(const std::string& folder, const std::vector<demo::ManifestRow>& rows,
                           std::size_t bytesPerArchive)
    : folder_(folder) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    // Each archive gets its own seed (101 for the first, 102 for the next), so the trees differ
    // from each other yet repeat across runs.
    std::uint32_t seed = 100;
    for (std::string_view base : patch::kArchiveBases) {
        FixtureArchive archive;
        archive.base = std::string(base);
        archive.path = folder + "\\" + archive.base + ".pbo";
        const auto tree = demo::MakeArchiveTree(demo::PayloadPathsOf(rows, archive.base),
                                                bytesPerArchive, ++seed);
        for (const auto& file : tree)
            archive.files[file.name] = file.contents;
        archive.image = demo::PackArchive(tree);
        // The write comes before && ok_, so every archive is still written after an earlier
        // failure, while ok_ stays false.
        ok_ = WriteFileBytes(archive.path, archive.image) && ok_;
        archives_.push_back(std::move(archive));
    }
}

AddonFixture::AddonFixture(const std::string& folder) : folder_(folder) {
    for (std::string_view base : patch::kArchiveBases) {
        FixtureArchive archive;
        archive.base = std::string(base);
        archive.path = folder + "\\" + archive.base + ".pbo";
        // A leftover .bak would otherwise pass for the run's own backup.
        DeleteFileA((archive.path + ".bak").c_str());
        ok_ = ReadFileBytes(archive.path, archive.image) &&
              demo::ReadArchiveFiles(archive.image, archive.files) && ok_;
        archives_.push_back(std::move(archive));
    }
}

const FixtureArchive& AddonFixture::Archive(const std::string& base) const {
    for (const auto& archive : archives_)
        if (archive.base == base)
            return archive;
    // An unknown base yields the first archive; archives_ holds one entry per base, so it is never
    // empty here.
    return archives_.front();
}

bool ReadFileBytes(const std::string& path, demo::Bytes& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFileBytes(const std::string& path, const demo::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // False when the file could not be opened or the write failed.
    return static_cast<bool>(out);
}

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // A directory of that name does not count.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void ExpectPatched(Checks& checks, const FixtureArchive& archive,
                   const std::vector<Payload>& payloads) {
    const std::string name = archive.base + ".pbo";
    demo::Bytes backup;
    checks.Expect(ReadFileBytes(archive.path + ".bak", backup) && backup == archive.image,
                  name + ".bak is the archive as it was");

    demo::Bytes image;
    std::map<std::string, demo::Bytes> files;
    // Without a readable, unpackable archive the entry checks would only repeat this failure, so
    // they are skipped.
    if (!checks.Expect(ReadFileBytes(archive.path, image), name + " exists after the run") ||
        !checks.Expect(demo::ReadArchiveFiles(image, files),
                       name + " unpacks cleanly after the run"))
        return;

    // The expected entries are the original files with this archive's payloads laid over them by
    // inner path.
    std::map<std::string, demo::Bytes> expected = archive.files;
    for (const Payload& payload : payloads)
        if (payload.base == archive.base)
            expected[payload.innerPath] = payload.bytes;
    for (const auto& [entry, contents] : expected) {
        const auto found = files.find(entry);
        if (!checks.Expect(found != files.end(), name + " holds " + entry))
            continue;
        checks.Expect(found->second == contents, name + ": " + entry + " has the expected bytes");
    }
    // This reverse pass catches entries the run added.
    for (const auto& [entry, contents] : files)
        checks.Expect(expected.contains(entry), name + " holds no extra entry " + entry);
}

void ExpectUntouched(Checks& checks, const FixtureArchive& archive) {
    const std::string name = archive.base + ".pbo";
    demo::Bytes image;
    checks.Expect(ReadFileBytes(archive.path, image) && image == archive.image,
                  name + " is unchanged");
    checks.Expect(!FileExists(archive.path + ".bak"), name + " has no .bak");
}

}  // namespace e2e
