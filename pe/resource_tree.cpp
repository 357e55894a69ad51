/*
 * Turns the resource tree of a PE image into a flat list of resources and back again, plus two
 * helpers that edit such a list. TreeReader walks the tree depth first from the root table and
 * copies each leaf's bytes out of the image, refusing loops, wrong depth and any offset outside
 * the section. BuildResourceTree goes the other way: it sorts and dedups the list, groups it into
 * types and names, lays out every offset before it writes a byte, then fills in tables, names and
 * data. Only leaf RVAs depend on `baseRva`, so a tree's size is the same wherever it will be
 * placed.
 */
#include "pe/resource_tree.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "pe/le_bytes.h"
#include "pe/pe_format.h"

namespace pe {

// Each byte is widened to the UTF-16 unit of the same value, so bytes above 0x7F become U+0080 to
// U+00FF; case is kept.
ResourceId ResourceId::Name(std::string_view ascii) {
    ResourceId id;
    id.isName = true;
    for (const char c : ascii)
        id.name.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return id;
}

// Names compare as UTF-16 unit sequences, so "B" (0x42) sorts before "a" (0x61); numbers compare
// by value.
bool operator<(const ResourceId& a, const ResourceId& b) {
    if (a.isName != b.isName)
        return a.isName;
    return a.isName ? a.name < b.name : a.number < b.number;
}

namespace {

// Walks one tree: `tree` is the tree's bytes from its start to the end of its
// section's raw data, so every offset inside it is checked against that span.
class TreeReader {
  public:
    // `tree` starts at the root table, so every table, name and leaf offset stored in the tree is
    // an offset into this span.
    TreeReader(const ImageHeaders& headers, std::span<const std::uint8_t> tree)
        : headers_(headers), tree_(tree) {}

    bool read(std::vector<Resource>& out, std::string& error) {
        Resource path;
        return table(0, 0, path, out, error);
    }

  private:
    // `path` is shared by the whole walk: each level overwrites its own field before descending,
    // so a leaf sees the type, name and language of the branch it sits under.
    bool table(std::uint32_t offset, int level, Resource& path, std::vector<Resource>& out,
               std::string& error) {
        // Recorded before any check, so a table reached again through any entry fails here; this
        // stops loops and shared subtrees.
        if (!seen_.insert(offset).second)
            return fail(error, "damaged resources: a directory table is reached twice");
        if (!Fits(tree_, offset, kResourceTableSize))
            return fail(error, "damaged resources: a directory table lies outside the section");
        // Named and numbered entries lie in one run, named first, so their two counts are simply
        // added.
        const std::size_t count = std::size_t{LoadU16(tree_, offset + kResourceTableNamedEntries)} +
                                  LoadU16(tree_, offset + kResourceTableIdEntries);
        const std::size_t entries = offset + kResourceTableSize;
        if (!Fits(tree_, entries, count * kResourceEntrySize))
            return fail(error, "damaged resources: a directory's entries lie outside the section");
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t key = LoadU32(tree_, entries + i * kResourceEntrySize);
            const std::uint32_t target = LoadU32(tree_, entries + i * kResourceEntrySize + 4);
            ResourceId id;
            // With the high bit set, the key is the offset of a length-prefixed name in the tree;
            // otherwise it is the number itself.
            if (key & kResourceHighBit) {
                if (!name(key & ~kResourceHighBit, id, error))
                    return false;
            } else {
                id = ResourceId::Number(key);
            }
            const bool isTable = (target & kResourceHighBit) != 0;
            const std::uint32_t at = target & ~kResourceHighBit;
            // A subtable is required below every level but the last, and a leaf is required at the
            // last, so every resource has exactly a type, a name and a language.
            if (isTable != (level + 1 < kResourceLevels))
                return fail(error, "damaged resources: the tree is not three levels deep");
            if (level == 0) {
                path.type = id;
            } else if (level == 1) {
                path.name = id;
            } else {
                if (id.isName)
                    return fail(error, "damaged resources: a language given by name");
                path.language = id.number;
            }
            if (isTable ? !table(at, level + 1, path, out, error) : !leaf(at, path, out, error))
                return false;
        }
        return true;
    }

    // A name is a 16-bit unit count followed by that many units, with no terminator; both the
    // count and the units must lie in the tree.
    bool name(std::uint32_t offset, ResourceId& id, std::string& error) {
        const std::size_t length = LoadU16(tree_, offset);
        if (!Fits(tree_, offset, 2 + 2 * length))
            return fail(error, "damaged resources: a name lies outside the section");
        id.isName = true;
        for (std::size_t i = 0; i < length; ++i)
            id.name.push_back(static_cast<char16_t>(LoadU16(tree_, offset + 2 + 2 * i)));
        return true;
    }

    // A leaf holds the data's RVA, its size and its code page, at offsets 0, 4 and 8. The data is
    // found through the section table and copied from the whole image, not from the tree, since it
    // may lie anywhere in one section's raw data.
    bool leaf(std::uint32_t offset, const Resource& path, std::vector<Resource>& out,
              std::string& error) {
        if (!Fits(tree_, offset, kResourceLeafSize))
            return fail(error, "damaged resources: a data entry lies outside the section");
        const std::uint32_t rva = LoadU32(tree_, offset);
        const std::uint32_t size = LoadU32(tree_, offset + 4);
        const auto at = headers_.fileOffsetOf(rva, size);
        if (!at)
            return fail(error, "damaged resources: a resource's data lies outside the file");
        Resource resource = path;
        resource.codePage = LoadU32(tree_, offset + 8);
        const auto bytes = headers_.image.subspan(*at, size);
        resource.data.assign(bytes.begin(), bytes.end());
        out.push_back(std::move(resource));
        return true;
    }

    static bool fail(std::string& error, const char* why) {
        error = why;
        return false;
    }

    const ImageHeaders& headers_;
    std::span<const std::uint8_t> tree_;
    std::set<std::uint32_t> seen_;
};

// Orders resources by type, then name, then language, through ResourceId's own comparison.
auto Key(const Resource& r) {
    return std::tie(r.type, r.name, r.language);
}

void AppendZeros(Bytes& out, std::size_t count) {
    out.insert(out.end(), count, 0);
}

// A directory table's bytes: the fixed header plus one entry per child.
std::size_t TableSize(std::size_t entries) {
    return kResourceTableSize + entries * kResourceEntrySize;
}

}  // namespace

std::optional<std::vector<Resource>> ReadResources(const ImageHeaders& headers,
                                                   std::string& error) {
    const DataDirectory directory = headers.directory(kResourceDirectory);
    std::vector<Resource> resources;
    // An all-zero directory entry means the image has no resources, which is not an error.
    if (directory.address == 0 && directory.size == 0)
        return resources;
    const Section* section = headers.sectionAt(directory.address);
    const auto start = headers.fileOffsetOf(directory.address, kResourceTableSize);
    if (section == nullptr || !start) {
        error = "damaged resources: the resource directory lies outside the file";
        return std::nullopt;
    }
    // The tree is read up to the end of the section's raw data, so no offset can reach data past
    // that section.
    const std::size_t end = std::size_t{section->pointerToRawData} + section->sizeOfRawData;
    TreeReader reader(headers, headers.image.subspan(*start, end - *start));
    if (!reader.read(resources, error))
        return std::nullopt;
    return resources;
}

// Taken by value: sorting and dedup work on a copy, so the caller's list is left alone.
Bytes BuildResourceTree(std::vector<Resource> resources, std::uint32_t baseRva) {
    std::stable_sort(resources.begin(), resources.end(),
                     [](const Resource& a, const Resource& b) { return Key(a) < Key(b); });
    // After the stable sort, resources with an equal key are adjacent and in their input order, so
    // std::unique keeps the first of each.
    resources.erase(
        std::unique(resources.begin(), resources.end(),
                    [](const Resource& a, const Resource& b) { return Key(a) == Key(b); }),
        resources.end());

    // The tree's shape: the distinct types, each type's distinct names, and the
    // resources (languages) under each name, all in the sorted order.
    struct NameNode {
        ResourceId id;
        std::size_t first = 0, count = 0;  // a run of `resources`
    };
    struct TypeNode {
        ResourceId id;
        std::vector<NameNode> names;
    };
    std::vector<TypeNode> types;
    // The list is sorted, so equal types and equal names within a type are adjacent; a new node
    // starts whenever the id changes.
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        if (types.empty() || !(types.back().id == r.type))
            types.push_back({r.type, {}});
        auto& names = types.back().names;
        if (names.empty() || !(names.back().id == r.name))
            names.push_back({r.name, i, 0});
        ++names.back().count;
    }

    // Offsets: the root, the type tables, the name tables, the leaves, the names, the data.
    std::size_t size = TableSize(types.size());
    std::vector<std::size_t> typeTables, nameTables;
    for (const TypeNode& type : types) {
        typeTables.push_back(size);
        size += TableSize(type.names.size());
    }
    for (const TypeNode& type : types)
        for (const NameNode& name : type.names) {
            nameTables.push_back(size);
            size += TableSize(name.count);
        }
    const std::size_t leaves = size;
    size += resources.size() * kResourceLeafSize;
    // Keyed by text, so a name used both as a type and as a name, or under several types, is
    // stored once and shared.
    std::map<std::u16string, std::size_t> nameOffsets;
    const auto placeName = [&](const ResourceId& id) {
        if (id.isName && nameOffsets.emplace(id.name, size).second)
            size += 2 + 2 * id.name.size();
    };
    for (const TypeNode& type : types) {
        placeName(type.id);
        for (const NameNode& name : type.names)
            placeName(name.id);
    }

    Bytes tree(size, 0);
    // Entries go out in the sorted order, which puts every named id before every numbered one, as
    // the two counts written at the end require.
    const auto writeTable = [&](std::size_t at, auto&& ids, auto&& targets) {
        std::uint16_t named = 0, numbered = 0;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const ResourceId& id = ids[i];
            (id.isName ? named : numbered)++;
            const std::size_t entry = at + kResourceTableSize + i * kResourceEntrySize;
            StoreU32(tree, entry,
                     id.isName
                         ? kResourceHighBit | static_cast<std::uint32_t>(nameOffsets.at(id.name))
                         : id.number);
            StoreU32(tree, entry + 4, targets[i]);
        }
        StoreU16(tree, at + kResourceTableNamedEntries, named);
        StoreU16(tree, at + kResourceTableIdEntries, numbered);
    };

    std::vector<ResourceId> ids;
    std::vector<std::uint32_t> targets;
    for (std::size_t t = 0; t < types.size(); ++t) {
        ids.push_back(types[t].id);
        targets.push_back(kResourceHighBit | static_cast<std::uint32_t>(typeTables[t]));
    }
    writeTable(0, ids, targets);
    std::size_t nameIndex = 0;
    for (std::size_t t = 0; t < types.size(); ++t) {
        ids.clear();
        targets.clear();
        for (const NameNode& name : types[t].names) {
            ids.push_back(name.id);
            targets.push_back(kResourceHighBit |
                              static_cast<std::uint32_t>(nameTables[nameIndex++]));
        }
        writeTable(typeTables[t], ids, targets);
    }
    nameIndex = 0;
    for (const TypeNode& type : types)
        for (const NameNode& name : type.names) {
            ids.clear();
            targets.clear();
            for (std::size_t i = name.first; i < name.first + name.count; ++i) {
                // The third level's ids are always numbers: the languages of the resources in this
                // name's run.
                ids.push_back(ResourceId::Number(resources[i].language));
                targets.push_back(static_cast<std::uint32_t>(leaves + i * kResourceLeafSize));
            }
            writeTable(nameTables[nameIndex++], ids, targets);
        }
    // The map is walked in text order, but each name goes to the offset given when it was placed,
    // so the order of writing does not change the bytes.
    for (const auto& [name, at] : nameOffsets) {
        StoreU16(tree, at, static_cast<std::uint16_t>(name.size()));
        for (std::size_t i = 0; i < name.size(); ++i)
            StoreU16(tree, at + 2 + 2 * i, static_cast<std::uint16_t>(name[i]));
    }
    // The data follows the names, and each piece starts on a kResourceDataAlignment boundary: with
    // 8, a tree of 45 bytes gets 3 zeros and one of 48 gets none.
    for (std::size_t i = 0; i < resources.size(); ++i) {
        AppendZeros(tree, (kResourceDataAlignment - tree.size() % kResourceDataAlignment) %
                              kResourceDataAlignment);
        const std::size_t leaf = leaves + i * kResourceLeafSize;
        // A leaf stores the data's RVA, which is `baseRva` plus the data's offset in the tree;
        // nothing else depends on `baseRva`.
        StoreU32(tree, leaf, baseRva + static_cast<std::uint32_t>(tree.size()));
        StoreU32(tree, leaf + 4, static_cast<std::uint32_t>(resources[i].data.size()));
        StoreU32(tree, leaf + 8, resources[i].codePage);
        tree.insert(tree.end(), resources[i].data.begin(), resources[i].data.end());
    }
    return tree;
}

std::size_t RemoveResources(std::vector<Resource>& resources, const ResourceId& type,
                            const std::optional<ResourceId>& name) {
    // std::erase_if gives the number removed; with no `name`, every name of the type goes.
    return std::erase_if(
        resources, [&](const Resource& r) { return r.type == type && (!name || r.name == *name); });
}

void SetResource(std::vector<Resource>& resources, const ResourceId& type, const ResourceId& name,
                 Bytes data, std::uint32_t language) {
    // The first match in list order supplies the language and code page; with no match, `language`
    // is used and the code page is 0.
    const auto first = std::find_if(resources.begin(), resources.end(), [&](const Resource& r) {
        return r.type == type && r.name == name;
    });
    Resource resource{type, name, language, 0, std::move(data)};
    if (first != resources.end()) {
        resource.language = first->language;
        resource.codePage = first->codePage;
    }
    RemoveResources(resources, type, name);
    // It is appended at the end; position does not matter, since BuildResourceTree sorts.
    resources.push_back(std::move(resource));
}

}  // namespace pe
