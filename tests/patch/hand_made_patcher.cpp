/*
 * Builds the hand-made patcher that the patch tests use as a template. It has a list of resources
 * shaped like a patcher's, each with language 0x409 and code page 0, and a program of one code
 * section that carries them. ProgramWith lays out a bare image and hands it, with whatever list it
 * is given, to pe::WithResources. Tests may therefore edit the list first: they remove an entry to
 * make a program that is no patcher, or replace a text.
 */
#include "hand_made_patcher.h"

#include <string_view>

#include "pe/resource_section.h"
#include "test_image.h"

namespace patch::test {
namespace {

using pe::Resource;
using pe::ResourceId;

// The fields go in the order type, name, language, code page, data, so every resource made here
// has language 0x409 and code page 0.
Resource Make(ResourceId type, ResourceId name, std::string_view data) {
    return {std::move(type), std::move(name), 0x409, 0, pe::Bytes(data.begin(), data.end())};
}

}  // namespace

std::vector<Resource> HandMadePatcherResources() {
    // The PATCHINFO texts are the ones the tests expect back: rows as archive TAB inner path, one
    // archive per line, and the time as decimal seconds followed by a newline.
    const auto info = ResourceId::Name("PATCHINFO");
    return {
        Make(ResourceId::Name("RCDATA1"), ResourceId::Name("PATCH1"), "old one"),
        Make(ResourceId::Name("RCDATA1"), ResourceId::Name("PATCH2"), "old two"),
        Make(info, ResourceId::Name("MANIFEST_ROWS"), "A\tx.sqs\nB\ty.sqs\n"),
        Make(info, ResourceId::Name("ARCHIVES"), "A\nB\n"),
        Make(info, ResourceId::Name("TIME"), "1797537609\n"),
        Make(info, ResourceId::Name("WINDOW_CAPTION"), "Old Patch"),
        Make(ResourceId::Name("DLL"), ResourceId::Name("KVR_EX"), "MZ library"),
        Make(ResourceId::Number(5), ResourceId::Name("MAIN_WINDOW"), "dialog"),
        Make(ResourceId::Number(2), ResourceId::Number(104), "old banner"),
        Make(ResourceId::Name("BINRES"), ResourceId::Number(3), "old credits"),
        Make(ResourceId::Number(14), ResourceId::Name("MAINICON"), "icons"),
    };
}

pe::Bytes ProgramWith(const std::vector<Resource>& resources) {
    pe::test::TestImage layout;
    // The single code section is 0x100 bytes of 0xC3; the resources become a section of their own
    // when WithResources adds them.
    layout.sections = {{".text", pe::Bytes(0x100, 0xC3)}};
    std::string error;
    const auto image = pe::WithResources(pe::test::Build(layout), resources, error);
    // When the rewrite fails, the error text is dropped and an empty image is returned, which a
    // reader then refuses as having no MZ header.
    return image ? *image : pe::Bytes{};
}

}  // namespace patch::test
