#include "win/folder_packer.h"

#include <new>
#include <optional>
#include <span>
#include <vector>

#include "core/data_block.h"
#include "win/file_content.h"
#include "win/pack_session.h"
#include "win/progress.h"

namespace kvr {

namespace {

// Pieces of a megabyte between the files and the archive: what the packers hold
// beside the encoder's own window, whatever a file's size.
constexpr std::size_t kPiece = std::size_t{1} << 20;

// A stored entry: the file's bytes copied across in pieces.
bool PackStored(PackSession& session, std::size_t index, InputFile& file,
                std::vector<std::uint8_t>& piece) {
    for (std::uint64_t left = file.size(); left != 0;) {
        const std::size_t n = left < piece.size() ? static_cast<std::size_t>(left) : piece.size();
        const std::span<std::uint8_t> bytes(piece.data(), n);
        if (!session.readSource(index, file, bytes) || !session.append(bytes))
            return false;
        left -= n;
        session.progress().keepResponsive();
    }
    return true;
}

// A compressed entry: the file read through a window mapped in place and moved
// along (file_content.h), its block written as it is encoded.
template <class OnGroup>
bool PackCompressed(PackSession& session, std::size_t index, InputFile& file,
                    core::TokenEncoder& encoder, OnGroup&& onGroup) {
    FileContent content(file);
    const auto length = core::EmitDataBlock(
        encoder, content, static_cast<std::size_t>(file.size()), kPiece,
        [&](std::span<const std::uint8_t> bytes) {
            // Tokens of a window that could not be mapped are not written.
            return content.status() == ReadStatus::Ok && session.append(bytes);
        },
        onGroup);
    if (content.status() != ReadStatus::Ok)
        return session.failToRead(index, content.status());
    if (!length)
        return false;
    session.setBlockSize(index, *length);
    return true;
}

bool PackFiles(PackSession& session, core::PackMethod method) {
    if (!session.scanAndWriteHeader(method))
        return false;
    // The 100 % mark: the files' sizes summed in 32 bits, as the library has always
    // counted them.
    std::uint32_t total = 0;
    for (const SourceFile& file : session.files())
        total += static_cast<std::uint32_t>(file.size);
    std::uint32_t done = 0;
    std::vector<std::uint8_t> piece;
    // One encoder for every file: its memory is touched once, not once a file.
    std::optional<core::TokenEncoder> encoder;
    if (method == core::PackMethod::Compressed)
        encoder.emplace();
    for (std::size_t i = 0; i < session.files().size(); ++i) {
        if (session.files()[i].size == 0)
            continue;
        const auto file = session.openSource(i);
        if (!file)
            return false;
        const std::uint32_t start = done;
        bool packed;
        if (method == core::PackMethod::Stored) {
            piece.resize(kPiece);
            packed = PackStored(session, i, *file, piece);
        } else {
            packed = PackCompressed(session, i, *file, *encoder, [&](std::size_t pos) {
                done = start + static_cast<std::uint32_t>(pos);
                session.progress().reportWithinEntry(done, total);
            });
        }
        if (!packed)
            return false;
        done = start + static_cast<std::uint32_t>(file->size());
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
