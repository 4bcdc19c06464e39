/*
 * Gathers a program's manifest, version texts and first icon without running it. resourcesOf makes
 * three separate reads of the same path, so one that finds nothing does not stop the others.
 * versionText looks up single texts in the loaded version block, and firstIconPixels draws on the
 * system's icon and bitmap calls to get plain pixels.
 */
#include "tests/installer/program_resources.h"

#include <windows.h>

#include <shellapi.h>

namespace {

// Version texts are filed under language and code page, so the first translation listed gives the
// key: 0x0409 and 0x04b0 with ProductName look up \StringFileInfo\040904b0\ProductName.
std::string versionText(const std::vector<char>& info, const char* name) {
    struct Translation {
        WORD language, codePage;
    }* translations = nullptr;
    UINT size = 0;
    if (!VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translations), &size) ||
        size < sizeof(Translation))
        return "<no version>";
    char path[128];
    wsprintfA(path, "\\StringFileInfo\\%04x%04x\\%s", translations->language,
              translations->codePage, name);
    char* text = nullptr;
    if (!VerQueryValueA(info.data(), path, reinterpret_cast<void**>(&text), &size) || size == 0)
        return "<missing>";
    return text;
}

} // namespace

std::vector<uint32_t> firstIconPixels(const std::string& path) {
    std::vector<uint32_t> pixels;
    HICON icon = nullptr;
    if (ExtractIconExA(path.c_str(), 0, &icon, nullptr, 1) == 0 || icon == nullptr)
        return pixels;
    ICONINFO parts = {};
    if (GetIconInfo(icon, &parts)) {
        BITMAP bitmap = {};
        GetObjectA(parts.hbmColor, sizeof(bitmap), &bitmap);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = bitmap.bmWidth;
        // A negative height asks for rows from the top down. At 32 bits a row needs no padding, so
        // a 32 by 32 icon fills exactly 1024 elements.
        info.bmiHeader.biHeight = -bitmap.bmHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        pixels.resize(static_cast<size_t>(bitmap.bmWidth) * bitmap.bmHeight);
        HDC screen = GetDC(nullptr);
        // Fewer rows than asked for would leave part of the buffer at zero, so it is emptied
        // instead.
        if (GetDIBits(screen, parts.hbmColor, 0, bitmap.bmHeight, pixels.data(), &info,
                      DIB_RGB_COLORS) != bitmap.bmHeight)
            pixels.clear();
        ReleaseDC(nullptr, screen);
        DeleteObject(parts.hbmColor);
        DeleteObject(parts.hbmMask);
    }
    DestroyIcon(icon);
    return pixels;
}

ProgramResources resourcesOf(const std::string& path) {
    ProgramResources resources;
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module) {
        HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), RT_MANIFEST);
        HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
        // The locked pointer lies inside the mapped file, so the bytes are copied before
        // FreeLibrary.
        if (loaded)
            resources.manifest.assign(static_cast<const char*>(LockResource(loaded)),
                                      SizeofResource(module, found));
        FreeLibrary(module);
    }
    std::vector<char> info(GetFileVersionInfoSizeA(path.c_str(), nullptr));
    // Without version data the size is 0, and the three texts stay empty instead of taking a
    // marker from versionText.
    if (!info.empty() && GetFileVersionInfoA(path.c_str(), 0, info.size(), info.data())) {
        resources.productName = versionText(info, "ProductName");
        resources.companyName = versionText(info, "CompanyName");
        resources.productVersion = versionText(info, "ProductVersion");
    }
    resources.iconPixels = firstIconPixels(path);
    return resources;
}
