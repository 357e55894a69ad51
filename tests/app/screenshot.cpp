/*
 * Saves what the screen shows inside a window's rectangle as a 24-bit bottom-up BMP file. The
 * window's screen rectangle is copied from a screen DC into a compatible memory bitmap. That
 * bitmap is read back as rows padded to four bytes, and the file header, info header and pixels
 * are written in that order. Any failing step returns false, and a failed write can leave a
 * partial file behind.
 */
#include "screenshot.h"

#include <cstdint>
#include <fstream>
#include <vector>

#include "win32/device_context.h"
#include "win32/unique_handle.h"

namespace e2e {

bool SaveWindowScreenshot(HWND window, const std::string& bmpPath) {
    RECT rect{};
    if (!GetWindowRect(window, &rect))
        return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return false;

    // A DC for the whole screen, since the window's rectangle is in screen coordinates and BitBlt
    // reads from rect.left and rect.top.
    win32::WindowDc screen(nullptr, win32::WindowDc::Area::Client);
    win32::MemoryDc memory(CreateCompatibleDC(screen.get()));
    win32::Bitmap bitmap(CreateCompatibleBitmap(screen.get(), width, height));
    if (!memory || !bitmap)
        return false;
    {
        // The scope closes before GetDIBits, so the bitmap is selected only while BitBlt draws
        // into it.
        win32::SelectionScope select(memory.get(), bitmap.get());
        if (!BitBlt(memory.get(), 0, 0, width, height, screen.get(), rect.left, rect.top, SRCCOPY))
            return false;
    }

    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;  // bottom-up rows, as BMP files store them
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    // BMP rows are padded to a multiple of four bytes; for a width of 5, 15 bytes round up to
    // (15+3)&~3 = 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(height));
    // GetDIBits wants the bitmap not to be selected into any DC.
    if (GetDIBits(memory.get(), static_cast<HBITMAP>(bitmap.get()), 0, static_cast<UINT>(height),
                  pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) == 0)
        return false;

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    // The pixels start right after the two headers.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
    std::ofstream out(bmpPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    out.write(reinterpret_cast<const char*>(pixels.data()),
              static_cast<std::streamsize>(pixels.size()));
    return static_cast<bool>(out);
}

}  // namespace e2e
