#pragma once

// An entry record's fields in the --json outputs, written one way by list, verify
// and diff: the method as readers take it ("compressed" or "stored") beside its
// 32-bit value, the contents' size, and every field as it stands.

#include <cstdint>

#include "core/archive_format.h"
#include "terminal/json_writer.h"

namespace pbo {

// "method", "size", "dataSize", "methodField", "contentSize", "reserved",
// "timeStamp": the keys and values of `record`, in the object being written; the
// name is the caller's.
void WriteRecordFields(JsonWriter& json, const core::EntryRecord& record);

// "time": `stamp` as UTC, "2005-07-07T12:00:00Z".
void WriteStampTime(JsonWriter& json, std::int32_t stamp);

const char* MethodWord(const core::EntryRecord& record);

}  // namespace pbo
