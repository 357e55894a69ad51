// A program built with the project's hardening, run by hardening_test.cpp. It
// writes what it finds to the report file named on its command line:
//   report REPORT   the stack guard's value and the crypto DLLs already loaded when
//                   main began (none should be), then exits 0;
//   smash REPORT    overruns a stack buffer of a protected function: the process
//                   must end in the function's epilogue, before "returned" is written;
//   fortify REPORT  copies past the end of a buffer whose size the compiler knows:
//                   _FORTIFY_SOURCE's check must end the process before the copy.
// Built twice: with the project's guard (win32/stack_guard.cpp), and with the
// toolchain's own (libssp's ssp.o) as the test's control.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" std::uintptr_t __stack_chk_guard;

namespace {

void writeReport(const char* path, const std::string& text) {
    if (FILE* file = std::fopen(path, "wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

std::string loadedCryptoDlls() {
    std::string loaded;
    for (const char* name : {"bcrypt.dll", "crypt32.dll", "rsaenh.dll", "cryptsp.dll",
                             "cryptbase.dll", "libssp-0.dll"})
        if (GetModuleHandleA(name))
            loaded += std::string(loaded.empty() ? "" : " ") + name;
    return loaded;
}

// The length comes from outside, so the compiler cannot see the overrun; writing
// through a volatile pointer keeps it from turning the loop into a fortified memset.
__attribute__((noinline)) void overrunStackBuffer(std::size_t length) {
    char buffer[16];
    char* volatile target = buffer;
    for (std::size_t i = 0; i < length; ++i)
        target[i] = 'x';
    std::printf("%c\n", buffer[0]);
}

__attribute__((noinline)) void overrunWithMemcpy(const char* source, std::size_t length) {
    char buffer[16];
    std::memcpy(buffer, source, length);
    std::printf("%c\n", buffer[0]);
}

}  // namespace

int main(int argc, char** argv) {
    // Taken first, before anything of this program can load a DLL.
    const std::string loaded = loadedCryptoDlls();
    if (argc != 3)
        return 2;
    const std::string mode = argv[1];
    const char* report = argv[2];
    if (mode == "report") {
        char guard[32];
        std::snprintf(guard, sizeof guard, "%llx",
                      static_cast<unsigned long long>(__stack_chk_guard));
        writeReport(report, "guard=" + std::string(guard) + "\nloaded=" + loaded + "\n");
        return 0;
    }
    // Lengths from the command line's own length, which the compiler cannot know.
    const std::string source(64 + std::strlen(argv[0]) % 2, 'y');
    if (mode == "smash")
        overrunStackBuffer(source.size());
    else if (mode == "fortify")
        overrunWithMemcpy(source.data(), source.size());
    else
        return 2;
    writeReport(report, "returned\n");
    return 0;
}
