#pragma once

// A program's resources as a flat list, read from and written to the resource tree
// of a PE image (.rsrc): three levels of directory tables, type, name and language,
// each sorted as the system's lookups expect (names first, in ascending order of
// their UTF-16 units, then numbers in ascending order), leaves that give each
// resource's bytes by RVA. Knows the tree's layout only: where a tree lies in an
// image, and what moving it takes, is resource_section's.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pe/pe_image.h"

namespace pe {

using Bytes = std::vector<std::uint8_t>;

// A type, name or language: a number (RT_RCDATA is 10, English US 0x409) or a name.
// Names are compared unit by unit as stored; the system's FindResourceA turns the name
// it is given into upper case, so a name meant to be found that way is stored so.
struct ResourceId {
    bool isName = false;
    std::uint32_t number = 0;
    std::u16string name;

    static ResourceId Number(std::uint32_t value) { return {false, value, {}}; }
    // ASCII text as a name, as given (no change of case).
    static ResourceId Name(std::string_view ascii);

    // The tree's order: every name before every number.
    friend bool operator<(const ResourceId& a, const ResourceId& b);
    friend bool operator==(const ResourceId& a, const ResourceId& b) = default;
};

struct Resource {
    ResourceId type;
    ResourceId name;
    std::uint32_t language = 0;
    std::uint32_t codePage = 0;
    Bytes data;
};

// Every resource of the image, in the tree's order. Offsets, counts and the data of
// each leaf are checked against the tree and the image before use; a tree deeper or
// shallower than three levels, or one whose tables point back into themselves, is
// refused. An image without a resource directory has no resources. On failure returns
// nothing and says why in `error`.
std::optional<std::vector<Resource>> ReadResources(const ImageHeaders& headers, std::string& error);

// The resource tree that holds `resources`, to be placed at `baseRva`: the tables
// breadth first, then the leaves, the names and the data, each resource's data on an
// 8-byte boundary. The order of `resources` does not matter; two of one type, name and
// language are the caller's fault (the first is kept). The same list gives the same bytes.
Bytes BuildResourceTree(std::vector<Resource> resources, std::uint32_t baseRva);

// Removes every resource of `type` (and `name`, when given), of any language.
// Returns how many were removed.
std::size_t RemoveResources(std::vector<Resource>& resources, const ResourceId& type,
                            const std::optional<ResourceId>& name = std::nullopt);
// Sets the bytes of the resource of `type` and `name`: the resources of that type and
// name are replaced by one, in the language of the first of them (else `language`).
void SetResource(std::vector<Resource>& resources, const ResourceId& type, const ResourceId& name,
                 Bytes data, std::uint32_t language);

}  // namespace pe
