/*
 * Writes an entry record into the JSON object being built: the method word, the contents' size and
 * each raw field under fixed keys, and a time stamp as UTC text.
 */
#include "archive/record_json.h"

#include "core/entry_data.h"
#include "disk/file_time.h"

namespace pbo {

const char* MethodWord(const core::EntryRecord& record) {
    return record.compressed() ? "compressed" : "stored";
}

// The keys always come in this order, so list, verify and diff lay the fields out alike.
void WriteRecordFields(JsonWriter& json, const core::EntryRecord& record) {
    json.key("method")
        .string(MethodWord(record))
        .key("size")
        .number(core::FileSizeOf(record))
        .key("dataSize")
        .number(record.dataSize)
        .key("methodField")
        .hex32(record.method)
        .key("contentSize")
        .number(record.contentSize)
        .key("reserved")
        .number(record.reserved)
        .key("timeStamp")
        .number(record.timeStamp);
}

void WriteStampTime(JsonWriter& json, std::int32_t stamp) {
    std::string time = FormatStampUtc(stamp);
    // Index 10 follows the ten characters of YYYY-MM-DD; it becomes 'T', and the added Z marks
    // UTC, giving 2005-07-07T12:00:00Z.
    time[10] = 'T';
    json.key("time").string(time + "Z");
}

}  // namespace pbo
