#pragma once

// kvr_ex.dll, the archive codec library: its exports, the limits its callers must
// respect and the contract of every call. Callers load the library at run time
// (codec/loader/kvr_ex_library.h) and look the exports up by the names below.
//
// The three workers take the same five arguments:
//   owner        the window that owns the library's message boxes (may be 0);
//   path         the archive to unpack, or the folder to pack (no trailing "\" needed);
//   destination  the folder that receives the result; empty: beside `path`;
//   progressBar  a progress bar control, and
//   percentLabel a static control, both owned by the worker for the call (may be 0).
// Contract:
// - Path texts are read up to their first NUL (a null pointer reads as empty) and
//   cut to kMaxPathText characters; a longer path is never refused, so callers
//   that must not act on a cut path check the length first.
// - The progress bar gets the range 0 to kProgressRange; the label shows phase
//   texts, then "<n> %".
// - While it works, a worker dispatches the calling thread's messages: the
//   caller's window procedures are re-entered, and a WM_QUIT met there is taken off
//   the queue and dropped. Callers guard against a second call from those windows.
// - Every failure a user must know of is shown as a message box owned by `owner`
//   before the call returns FALSE; some failures (an unreadable archive, an output
//   file that cannot be written while unpacking) return FALSE silently.
// - Packing writes "<destination>\<folder name>.pbo"; an archive already there is
//   kept as "<archive>.bak". A file of 2 GiB or more (no size field of the format
//   holds it) is refused and the earlier archive is put back.
// - No exception and no C++ state crosses the boundary.
//
// The 32-bit library uses the stdcall convention: five 32-bit arguments, removed
// by the callee; the result is one byte (only the low byte of the return register
// means anything).

#include <windows.h>

#include <cstddef>

namespace kvr_ex {

using WorkerFunction = BOOLEAN(WINAPI*)(HWND owner, const char* path, const char* destination,
                                        HWND progressBar, HWND percentLabel);
using InfoFunction = const char*(WINAPI*)();

inline constexpr char kLibraryFileName[] = "kvr_ex.dll";
inline constexpr char kPackExport[] = "_PackPbo";              // every file stored
inline constexpr char kCompressExport[] = "_CompressPbo";      // every file compressed
inline constexpr char kDecompressExport[] = "_DecompressPbo";  // unpack into a folder
inline constexpr char kInfoExport[] = "_GetInfoDll";           // the library's info text

inline constexpr std::size_t kMaxPathText = 255;
inline constexpr int kProgressRange = 1000;

}  // namespace kvr_ex

// The library's own definitions (exports.cpp); kvr_ex.def maps them to the names
// above at fixed ordinals.
extern "C" {
BOOLEAN WINAPI PackPbo(HWND owner, const char* sourceFolder, const char* destination,
                       HWND progressBar, HWND percentLabel);
BOOLEAN WINAPI CompressPbo(HWND owner, const char* sourceFolder, const char* destination,
                           HWND progressBar, HWND percentLabel);
BOOLEAN WINAPI DecompressPbo(HWND owner, const char* archivePath, const char* destination,
                             HWND progressBar, HWND percentLabel);
const char* WINAPI GetInfoDll();
}
