#include "demo_archive.h"

#include "archive_format.h"
#include "byte_reader.h"
#include "entry_data.h"
#include "token_encoder.h"

namespace demo {

Bytes PackArchive(std::span<const ArchiveFile> files) {
    std::vector<pbo::EntryRecord> records;
    std::vector<Bytes> blocks;
    records.reserve(files.size());
    blocks.reserve(files.size());
    for (const ArchiveFile& file : files) {
        pbo::EntryRecord record;
        record.name = file.name;
        record.method = pbo::kCompressedMethod;
        record.contentSize = static_cast<std::int32_t>(file.contents.size());
        record.timeStamp = file.timeStamp;
        blocks.push_back(file.contents.empty() ? Bytes{} : pbo::EncodeTokens(file.contents));
        record.dataSize = static_cast<std::int32_t>(blocks.back().size());
        records.push_back(std::move(record));
    }
    Bytes image;
    pbo::AppendHeader(image, records);
    for (const Bytes& block : blocks)
        image.insert(image.end(), block.begin(), block.end());
    return image;
}

bool UnpackArchive(std::span<const std::uint8_t> image, std::map<std::string, Bytes>& files) {
    files.clear();
    pbo::Header header;
    if (pbo::ParseHeader(image, header) != pbo::HeaderStatus::Ok)
        return false;
    pbo::ByteReader reader(image, header.dataStart);
    Bytes contents;
    for (const pbo::EntryRecord& entry : header.entries) {
        const pbo::EntryResult result = pbo::ReadEntryData(reader, entry, contents);
        if (result.status != pbo::EntryStatus::Ok)
            return false;
        files[entry.name] = contents;
    }
    return reader.atEnd();
}

}  // namespace demo
