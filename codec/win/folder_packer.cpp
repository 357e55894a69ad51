#include "folder_packer.h"

#include <new>

#include "pack_session.h"
#include "progress.h"

namespace kvr {

namespace {

bool PackFiles(PackSession& session, core::PackMethod method) {
    if (!session.scanAndWriteHeader(method))
        return false;
    // The 100 % mark: the files' sizes summed in 32 bits, as the library has always
    // counted them.
    std::uint32_t total = 0;
    for (const SourceFile& file : session.files())
        total += static_cast<std::uint32_t>(file.size);
    std::uint32_t done = 0;
    std::vector<std::uint8_t> content;
    std::vector<std::uint8_t> storage;
    for (std::size_t i = 0; i < session.files().size(); ++i) {
        if (session.files()[i].size == 0)
            continue;
        if (!session.loadFile(i, content))
            return false;
        const std::uint32_t start = done;
        const auto block = core::PackedDataBlock(content, method, storage, [&](std::size_t pos) {
            done = start + static_cast<std::uint32_t>(pos);
            session.progress().reportOnStride(done, total);
        });
        done = start + static_cast<std::uint32_t>(content.size());
        if (!session.appendBlock(i, block))
            return false;
        session.progress().report(done, total);
    }
    return session.finish();
}

}  // namespace

bool PackFolderToArchive(const WorkerArgs& args, FileSystem& files, core::PackMethod method) {
    PackSession session(args, files);
    try {
        if (!session.begin())
            return false;
        return PackFiles(session, method);
    } catch (const std::bad_alloc&) {
        return session.failOutOfMemory();
    }
}

}  // namespace kvr
