// Header parsing on arbitrary images: never reads outside the image, and whatever
// it returns is consistent with the image it came from.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/archive_format.h"
#include "core/entry_name.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> image(data, size);
    core::Header header;
    const core::HeaderStatus status = core::ParseHeader(image, header);
    // A product block counts as far as the image holds it: an image that carries the
    // mark but ends inside the block has no entries at all.
    std::size_t recordBytes =
        core::HasProductBlock(image) ? std::min(core::kProductBlockSize, size) : 0;
    for (const auto& e : header.entries) {
        FUZZ_CHECK(!e.name.empty());
        FUZZ_CHECK(e.name.size() <= core::kMaxNameLength);
        FUZZ_CHECK(e.name.find('/') == std::string::npos);
        recordBytes += e.recordSize();
        (void)core::IsSafeEntryName(e.name);
        (void)core::EntryFolder(e.name);
    }
    // Each record takes at least its name as kept plus 21 bytes.
    FUZZ_CHECK(recordBytes <= size);
    if (status == core::HeaderStatus::Ok) {
        FUZZ_CHECK(header.dataStart <= size);
        FUZZ_CHECK(header.dataStart >= recordBytes + core::kEndRecordSize);
    }
    return 0;
}
