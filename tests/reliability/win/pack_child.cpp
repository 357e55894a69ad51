// Usage: reliability_pack_child SOURCE_FOLDER DESTINATION_FOLDER
// Packs with _CompressPbo of the kvr_ex.dll beside this program, without windows,
// so that a test can end the process at any moment of the pack. Exit code 0 when
// the library returned true, 1 when false, 2 on a usage or loading error.

#include <windows.h>

#include <cstdio>
#include <string>

#include "loader/kvr_ex_library.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: reliability_pack_child SOURCE_FOLDER DESTINATION_FOLDER\n");
        return 2;
    }
    const kvr_ex::Library library = kvr_ex::Library::besideProgram();
    const kvr_ex::WorkerFunction compress = library.worker(kvr_ex::kCompressExport);
    if (!compress)
        return 2;
    const std::string source = std::string(argv[1]) + '\0';
    const std::string destination = std::string(argv[2]) + '\0';
    const bool packed =
        compress(nullptr, source.c_str(), destination.c_str(), nullptr, nullptr) != 0;
    return packed ? 0 : 1;
}
