// Unpacking a whole archive image into memory: the header, then every entry's
// data block in order. No entry may grow beyond what its data could expand to, so
// a hostile header cannot make the reader allocate more than the image permits.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/archive_reader.h"
#include "core/entry_name.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> image(data, size);
    core::ArchiveReader reader(image);
    while (reader.hasNext()) {
        const core::EntryRecord& entry = reader.nextRecord();
        const std::size_t start = reader.position();
        FUZZ_CHECK(start <= size);
        const std::size_t left = size - start;
        const std::size_t bound =
            entry.compressed()
                ? core::MaxExpansion(left)
                : std::min<std::size_t>(left, entry.dataSize < 0 ? 0 : entry.dataSize);
        // A fresh buffer per entry, so its capacity shows what this entry allocated:
        // at most the bound, as the decoder writes into exactly the content size.
        std::vector<std::uint8_t> contents;
        const core::EntryResult r = reader.readNext(contents);
        FUZZ_CHECK(contents.size() <= bound);
        FUZZ_CHECK(contents.capacity() <= bound);
        FUZZ_CHECK(reader.position() >= start);
        FUZZ_CHECK(reader.position() <= size);
        if (r.status == core::EntryStatus::Ok && entry.compressed() && entry.contentSize > 0)
            FUZZ_CHECK(contents.size() == static_cast<std::size_t>(entry.contentSize));
        (void)core::IsSafeEntryName(entry.name);
    }
    return 0;
}
