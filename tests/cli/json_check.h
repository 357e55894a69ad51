#pragma once

// A strict check that a text is one JSON value (RFC 8259), for the tests of the
// --json outputs: no parser of its own in the tool, so a comma or an escape
// placed wrong is caught here.

#include <string>
#include <string_view>

namespace pbo::test {

// Empty when `text` is one JSON value with nothing but white space around it;
// else what is wrong and where.
std::string JsonProblem(std::string_view text);

}  // namespace pbo::test
