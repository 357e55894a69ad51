/*
 * Packs a folder with every non-empty file compressed. The scan writes the header with each
 * record's data size still set to the file's size; each file is then encoded, its block appended,
 * and that header field patched to the block's real length. A bad_alloc anywhere becomes the
 * session's out-of-memory failure.
 */
#include "compress_packer.h"

#include <new>

#include "pack_session.h"
#include "progress.h"
#include "token_encoder.h"

namespace kvr {

namespace {

bool PackCompressed(PackSession& session) {
    if (!session.scanAndWriteHeader(ScanVariant::Compressing))
        return false;
    const std::uint32_t total = session.scan().totalBytes;
    std::uint32_t done = 0;
    std::vector<std::uint8_t> content;
    for (const ScanSlot& slot : session.scan().table) {
        // Empty files get no data block.
        if (slot.record.contentSize <= 0)
            continue;
        if (!session.loadFile(slot, content))
            return false;
        const std::uint32_t start = done;
        const std::vector<std::uint8_t> block = pbo::EncodeTokens(content, [&](std::size_t pos) {
            done = start + static_cast<std::uint32_t>(pos);
            // Reports only when the running count lands on a multiple of 1000, e.g. start 2500
            // plus position 500 gives 3000.
            if (done % 1000 == 0)
                session.progress().report(done, total);
        });
        if (!session.append(block))
            return false;
        // sizeFieldOffset is where the scan placed this record's data-size field in the header.
        if (!session.patchU32(static_cast<std::uint32_t>(slot.sizeFieldOffset),
                              static_cast<std::uint32_t>(block.size())))
            return false;
        session.progress().report(done, total);
    }
    return session.finish();
}

}  // namespace

bool CompressFolder(const WorkerArgs& args, FileSystem& files) {
    PackSession session(args, files);
    try {
        if (!session.begin())
            return false;
        return PackCompressed(session);
    } catch (const std::bad_alloc&) {
        return session.failOutOfMemory();
    }
}

}  // namespace kvr
