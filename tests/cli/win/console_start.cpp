// Usage: console_start PBO_EXE own DONE_FILE ITEM...
//        console_start PBO_EXE shared|redirected ITEM...
// Starts pbo.exe on the items the way each kind of start gives it its console,
// and checks whether it waits for a key before it ends:
//   own         a console of its own, as Explorer starts a console program (a
//               double click, items dropped on it): pbo must wait. Once DONE_FILE
//               exists (pbo's work is done, long after it asked about its
//               console) this program attaches to that console, reads the prompt
//               off the screen, checks that pbo still runs and presses a key.
//   shared      this program's own console, shared as a shell shares it: pbo must
//               end by itself.
//   redirected  a console of its own but its output sent to a file, as a script
//               would: pbo must end by itself.
// Prints what pbo's console showed and pbo's exit code ("exit N"); exits 0 when
// pbo behaved, 1 (with the reason) when not. Every wait has a limit.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "win32/unique_handle.h"

namespace {

constexpr DWORD kLimitMs = 180'000;  // the 32-bit tool starts slowly under the emulator
constexpr DWORD kPollMs = 100;
constexpr wchar_t kPrompt[] = L"Press any key to close this window.";

int Fail(const char* why) {
    std::printf("FAILED: %s\n", why);
    std::fflush(stdout);
    return 1;
}

std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// The text of the console this program is attached to, line by line (rows the
// console wrapped joined again).
std::wstring ScreenText() {
    const win32::FileHandle screen(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!screen.valid() || !GetConsoleScreenBufferInfo(screen.get(), &info))
        return {};
    std::wstring text;
    std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen.get(), line.data(), static_cast<DWORD>(line.size()),
                                    COORD{0, y}, &read);
        std::wstring shown = line.substr(0, read);
        // A full row is a line the console wrapped: it goes on in the next row.
        const bool wrapped = read == line.size() && !shown.empty() && shown.back() != L' ';
        shown.erase(shown.find_last_not_of(L' ') + 1);
        text += wrapped ? shown : shown + L"\n";
    }
    return text;
}

bool PressKey() {
    const win32::FileHandle input(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
    INPUT_RECORD keys[2] = {};
    for (int i = 0; i < 2; ++i) {
        keys[i].EventType = KEY_EVENT;
        keys[i].Event.KeyEvent.bKeyDown = i == 0;
        keys[i].Event.KeyEvent.wRepeatCount = 1;
        keys[i].Event.KeyEvent.wVirtualKeyCode = 'Q';
        keys[i].Event.KeyEvent.uChar.UnicodeChar = L'q';
    }
    DWORD written = 0;
    return input.valid() && WriteConsoleInputW(input.get(), keys, 2, &written) && written == 2;
}

bool Exists(const wchar_t* path) {
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

int Finish(HANDLE process, const std::wstring& screen) {
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    std::printf("%s", Utf8(screen).c_str());
    std::printf("exit %lu\n", code);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4)
        return Fail(
            "usage: console_start PBO_EXE own DONE_FILE ITEM... | shared|redirected ITEM...");
    const std::wstring mode = argv[2];
    const bool own = mode == L"own";
    if (!own && mode != L"shared" && mode != L"redirected")
        return Fail("the mode is own, shared or redirected");
    const wchar_t* const doneFile = own ? argv[3] : nullptr;
    std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
    for (int i = own ? 4 : 3; i < argc; ++i)
        commandLine += L" \"" + std::wstring(argv[i]) + L"\"";

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    DWORD flags = CREATE_NEW_CONSOLE;
    win32::FileHandle output;
    win32::FileHandle consoleIn, consoleOut;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    if (mode == L"redirected") {
        output.reset(CreateFileW(L"redirected.txt", GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                 CREATE_ALWAYS, 0, nullptr));
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output.get();
        startup.hStdError = output.get();
    } else if (mode == L"shared") {
        // This program's console, shared with pbo as a shell shares its own.
        FreeConsole();
        if (!AllocConsole())
            return Fail("no console of this program's own");
        consoleIn.reset(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                                    0, nullptr));
        consoleOut.reset(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                                     0, nullptr));
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = consoleIn.get();
        startup.hStdOutput = consoleOut.get();
        startup.hStdError = consoleOut.get();
        flags = 0;
    }
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, !own, flags, nullptr,
                        nullptr, &startup, &started))
        return Fail("pbo.exe did not start");
    const win32::KernelHandle process(started.hProcess);
    const win32::KernelHandle thread(started.hThread);

    if (!own) {
        if (WaitForSingleObject(process.get(), kLimitMs) != WAIT_OBJECT_0) {
            const std::wstring screen = mode == L"shared" ? ScreenText() : L"";
            TerminateProcess(process.get(), 99);
            std::printf("%s", Utf8(screen).c_str());
            return Fail("pbo waited although its console was not its own");
        }
        return Finish(process.get(), mode == L"shared" ? ScreenText() : L"");
    }

    // Attached only once pbo has done its work: by then it has long asked whether
    // its console is its own, so this program's joining cannot change the answer.
    for (DWORD waited = 0; !Exists(doneFile); waited += kPollMs) {
        if (WaitForSingleObject(process.get(), kPollMs) == WAIT_OBJECT_0)
            return Fail("pbo ended before it wrote the file it was to write");
        if (waited > kLimitMs) {
            TerminateProcess(process.get(), 99);
            return Fail("pbo did not write the file it was to write");
        }
    }
    FreeConsole();
    for (DWORD waited = 0; !AttachConsole(started.dwProcessId); waited += kPollMs) {
        if (WaitForSingleObject(process.get(), kPollMs) == WAIT_OBJECT_0)
            return Fail("pbo ended without waiting for a key");
        if (waited > kLimitMs) {
            TerminateProcess(process.get(), 99);
            return Fail("cannot attach to pbo's console");
        }
    }
    std::wstring screen = ScreenText();
    for (DWORD waited = 0; screen.find(kPrompt) == std::wstring::npos; waited += kPollMs) {
        if (WaitForSingleObject(process.get(), kPollMs) == WAIT_OBJECT_0)
            return Fail("pbo ended without waiting for a key");
        if (waited > kLimitMs) {
            TerminateProcess(process.get(), 99);
            std::printf("%s", Utf8(screen).c_str());
            return Fail("pbo's console never asked for a key");
        }
        screen = ScreenText();
    }
    // Asking is not enough: it must still be there, waiting.
    if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0)
        return Fail("pbo asked for a key but ended without one");
    if (!PressKey()) {
        TerminateProcess(process.get(), 99);
        return Fail("cannot press a key on pbo's console");
    }
    if (WaitForSingleObject(process.get(), kLimitMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 99);
        return Fail("pbo did not end after the key");
    }
    return Finish(process.get(), screen);
}
