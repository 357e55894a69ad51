/*
 * Walks a folder tree recursively and adds one table slot per file, skipping folder links. Along
 * the way it sums the sizes and, when compressing, tracks where each record's data-size field
 * lands in the header so it can be patched after encoding.
 */
#include "folder_scan.h"

#include "folder_items.h"
#include "paths.h"
#include "time_stamps.h"
#include "win_handles.h"

namespace kvr {

namespace {

void AddFile(ScanContext& context, const std::string& path, const WIN32_FIND_DATAA& item) {
    ScanSlot slot;
    pbo::EntryRecord& record = slot.record;
    // The name is the path after basePath and its separating backslash.
    record.name = CutPath(path.substr(context.basePath.size() + 1));
    slot.fileSize = std::uint64_t{item.nFileSizeHigh} << 32 | item.nFileSizeLow;
    // Record sizes take the low 32 bits of the file size; slot.fileSize keeps all 64.
    const auto size = static_cast<std::int32_t>(item.nFileSizeLow);
    record.timeStamp = DaysToTimeStamp(FileTimeToDays(item.ftLastWriteTime, context.bias));
    record.dataSize = size;
    if (context.variant == ScanVariant::Compressing) {
        record.method = pbo::kCompressedMethod;
        record.contentSize = size;
        const auto nameLength = static_cast<std::uint32_t>(record.name.size());
        // The data-size field lies kDataSizeFieldFromNameEnd bytes past the record's name.
        // headerPosition then moves past the whole record: its name plus kEndRecordSize bytes.
        slot.sizeFieldOffset = static_cast<std::int32_t>(context.headerPosition + nameLength +
                                                         pbo::kDataSizeFieldFromNameEnd);
        context.headerPosition += nameLength + pbo::kEndRecordSize;
    } else {
        record.method = pbo::kStoredMethod;
        record.contentSize = 0;
    }
    context.totalBytes += item.nFileSizeLow;
    context.table.push_back(std::move(slot));
}

}  // namespace

bool ScanFolder(ScanContext& context, const std::string& folder) {
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() == '\\')
        prefix.pop_back();
    WIN32_FIND_DATAA item;
    FindHandle listing(FindFirstFileA((prefix + "\\*.*").c_str(), &item));
    // A folder that cannot be listed adds nothing and still returns true, and the results of
    // subfolder scans are not checked.
    if (!listing.valid())
        return true;
    do {
        const std::string path = prefix + "\\" + item.cFileName;
        switch (ClassifyItem(item)) {
            case ItemKind::Skip:
            case ItemKind::FolderLink:
                break;
            case ItemKind::Folder:
                ScanFolder(context, path);
                break;
            case ItemKind::File:
                AddFile(context, path, item);
                break;
        }
    } while (FindNextFileA(listing.get(), &item));
    return true;
}

}  // namespace kvr
