#pragma once

// The one way the --json outputs are written: values written as they come, the
// commas and the escapes placed by the writer, never pasted by a command.
//
// Strings are ASCII: '"' and '\' escaped, every other character outside
// printable ASCII as \uXXXX (é as \u00e9, beyond U+FFFF as a surrogate pair), so
// that no terminal or parser changes them. A byte that is not part of well-formed
// UTF-8 comes out as \ufffd; `name()` then also writes the name's bytes in hex
// under "<key>Hex", so that two different names never read the same.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pbo {

class JsonWriter {
  public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    // Arrays `onLines` put each element on a line of its own, indented by the
    // depth of the array.
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray(bool onLines = false);
    JsonWriter& endArray();
    // The key of the next value in an object.
    JsonWriter& key(std::string_view name);

    JsonWriter& string(std::string_view text);
    JsonWriter& number(std::int64_t value);
    JsonWriter& number(std::uint64_t value);
    JsonWriter& number(std::int32_t value) { return number(static_cast<std::int64_t>(value)); }
    JsonWriter& number(std::uint32_t value) { return number(static_cast<std::uint64_t>(value)); }
    JsonWriter& boolean(bool value);
    JsonWriter& null();
    // A 32-bit field as it stands, "0x43707273": for fields whose meaning is a
    // mark rather than a number.
    JsonWriter& hex32(std::uint32_t value);
    // Raw bytes as one string of hex digits, "4a6f".
    JsonWriter& hexBytes(std::string_view bytes);

    // `key`: `name` as a string, and "<key>Hex" with its bytes when it is not UTF-8.
    JsonWriter& name(std::string_view key, std::string_view name);

  private:
    struct Level {
        bool first = true;
        bool onLines = false;
    };
    void beforeValue();
    std::ostream& out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

// The JSON string `text` is written as, quotes included.
std::string JsonString(std::string_view text);

}  // namespace pbo
