/*
 * Bridges demo file lists and the core archive code: packing copies each file into a compressed
 * build, and reading walks every record, copying its contents into the map under its name.
 */
#include "demo_archive.h"

#include "core/archive_reader.h"
#include "core/archive_writer.h"

namespace demo {

Bytes PackArchive(std::span<const ArchiveFile> files) {
    std::vector<core::PackItem> items;
    items.reserve(files.size());
    for (const ArchiveFile& file : files)
        items.push_back({file.name, file.contents, file.timeStamp});
    return core::BuildArchive(items, core::PackMethod::Compressed);
}

bool ReadArchiveFiles(std::span<const std::uint8_t> image, std::map<std::string, Bytes>& files) {
    files.clear();
    core::ArchiveReader reader(image);
    if (reader.headerStatus() != core::HeaderStatus::Ok)
        return false;
    Bytes contents;
    while (reader.hasNext()) {
        const std::string& name = reader.nextRecord().name;
        if (reader.readNext(contents).status != core::EntryStatus::Ok)
            return false;
        files[name] = contents;
    }
    // Success also needs the reader to end exactly at the image's last byte.
    return reader.position() == image.size();
}

}  // namespace demo
