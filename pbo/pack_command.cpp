#include <cstdint>
#include <fstream>
#include <random>

#include "archive_writer.h"
#include "commands.h"
#include "exit_code.h"
#include "file_io.h"
#include "folder_scan.h"
#include "parallel_pack.h"
#include "progress_bar.h"
#include "report.h"

namespace pbo::cli {

namespace fs = std::filesystem;

namespace {

// The archive being written, under a name of its own beside the target. Until
// commit() it is removed when it goes out of scope, so a failure never leaves a
// partial archive behind.
class TemporaryArchive {
  public:
    explicit TemporaryArchive(const fs::path& target) : path_(UniqueName(target)) {}
    ~TemporaryArchive() {
        if (committed_)
            return;
        if (out_.is_open())
            out_.close();
        std::error_code ec;
        fs::remove(path_, ec);
    }
    TemporaryArchive(const TemporaryArchive&) = delete;
    TemporaryArchive& operator=(const TemporaryArchive&) = delete;

    const fs::path& path() const { return path_; }
    std::ofstream& stream() { return out_; }
    bool open() {
        out_.open(path_, std::ios::binary | std::ios::trunc);
        return out_.is_open();
    }
    void committed() { committed_ = true; }

  private:
    static fs::path UniqueName(const fs::path& target) {
        std::random_device random;
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        fs::path name = target;
        name += suffix;
        return name;
    }

    fs::path path_;
    std::ofstream out_;
    bool committed_ = false;
};

bool Write(std::ofstream& out, std::span<const std::uint8_t> bytes) {
    return static_cast<bool>(out.write(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<std::streamsize>(bytes.size())));
}

// Checks every file against the format's limits before anything is written.
bool FitsTheFormat(const std::vector<ScannedFile>& files) {
    for (const auto& f : files) {
        if (f.size >= kSizeLimit) {
            ReportError(f.path, "file of 2 GiB or more cannot be packed (" +
                                    std::to_string(f.size) + " bytes)");
            return false;
        }
        if (f.name.size() > kMaxNameLength) {
            ReportError(f.path, "relative name of " + std::to_string(f.name.size()) +
                                    " bytes is longer than the 255 an archive can hold");
            return false;
        }
    }
    return true;
}

// Moves the finished archive into place; an existing archive becomes the backup
// copy, replacing an older one. If the last rename fails, the archive is put back.
bool Install(const fs::path& temporary, const fs::path& archive) {
    std::error_code ec;
    fs::path backup = archive;
    backup += ".bak";
    const bool hadArchive = fs::exists(archive, ec);
    if (hadArchive) {
        fs::remove(backup, ec);
        if (ec)
            return ReportError(backup, "cannot replace the backup: " + ec.message()), false;
        fs::rename(archive, backup, ec);
        if (ec)
            return ReportError(archive, "cannot rename to .bak: " + ec.message()), false;
    }
    fs::rename(temporary, archive, ec);
    if (!ec)
        return true;
    ReportError(archive, "cannot create: " + ec.message());
    if (hadArchive) {
        std::error_code restore;
        fs::rename(backup, archive, restore);
    }
    return false;
}

}  // namespace

int PackFolder(const fs::path& folder, const fs::path& archive, PackMethod method, unsigned jobs,
               bool quiet) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        ReportError(folder, "no such folder");
        return kExitFailure;
    }
    // Without this check the existing-archive step would move a folder aside.
    if (fs::is_directory(archive, ec)) {
        ReportError(archive, "is a folder, not an archive");
        return kExitFailure;
    }
    std::vector<ScannedFile> files;
    fs::path failedPath;
    std::string reason;
    if (!ScanFolder(folder, files, failedPath, reason)) {
        ReportError(failedPath, reason);
        return kExitFailure;
    }
    if (!FitsTheFormat(files))
        return kExitFailure;

    std::vector<EntryRecord> records;
    std::uint64_t total = 0;
    for (const auto& f : files) {
        records.push_back(
            PackedRecord(f.name, static_cast<std::size_t>(f.size), f.timeStamp, method));
        total += f.size;
    }
    std::vector<std::uint8_t> header;
    AppendHeader(header, records);

    TemporaryArchive temporary(archive);
    if (!temporary.open()) {
        ReportError(temporary.path(), "cannot create");
        return kExitFailure;
    }
    auto& out = temporary.stream();
    // The header goes first with provisional data sizes and is written again once
    // every block is known; its length does not change, only those fields do.
    if (!Write(out, header)) {
        ReportError(temporary.path(), "write failed");
        return kExitFailure;
    }
    ProgressBar progress(total, quiet);
    if (!WriteDataBlocks(files, method, jobs, records, out, temporary.path(), progress))
        return kExitFailure;
    header.clear();
    AppendHeader(header, records);
    out.seekp(0);
    if (!Write(out, header) || !out.flush()) {
        ReportError(temporary.path(), "write failed");
        return kExitFailure;
    }
    out.close();
    if (out.fail()) {
        ReportError(temporary.path(), "write failed");
        return kExitFailure;
    }
    progress.finish();
    if (!Install(temporary.path(), archive))
        return kExitFailure;
    temporary.committed();
    return kExitOk;
}

}  // namespace pbo::cli
