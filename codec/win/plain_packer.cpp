/*
 * Packs a folder with every file stored as it stands. A session begins, scans and writes the
 * header, appends each file's content in table order with a progress report after each one, and
 * finishes by rewriting the header. Running out of memory anywhere ends in the session's
 * out-of-memory failure.
 */
#include "plain_packer.h"

#include <new>

#include "pack_session.h"
#include "progress.h"

namespace kvr {

namespace {

bool PackStored(PackSession& session) {
    if (!session.scanAndWriteHeader(ScanVariant::Plain))
        return false;
    const std::uint32_t total = session.scan().totalBytes;
    std::uint32_t done = 0;
    std::vector<std::uint8_t> content;
    for (const ScanSlot& slot : session.scan().table) {
        // A slot with no data size has no block, so nothing is loaded or appended for it.
        if (slot.record.dataSize <= 0)
            continue;
        if (!session.loadFile(slot, content))
            return false;
        if (!session.append(content))
            return false;
        // The done count is the sum of the bytes appended so far, measured against the scan's
        // 32-bit total.
        done += static_cast<std::uint32_t>(content.size());
        session.progress().report(done, total);
    }
    return session.finish();
}

}  // namespace

bool PackFolderPlain(const WorkerArgs& args, FileSystem& files) {
    PackSession session(args, files);
    try {
        if (!session.begin())
            return false;
        return PackStored(session);
    } catch (const std::bad_alloc&) {
        return session.failOutOfMemory();
    }
}

}  // namespace kvr
