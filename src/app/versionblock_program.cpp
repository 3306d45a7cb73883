// The version block of this program file. This file is compiled into every program
// that links the application services (not into a library, where the linker would
// leave it out as unreferenced); nothing refers to the block, the reader finds it in
// the file's bytes. Keep the layout in step with versionblock.h.
//
// The version and the maker's web address come from the build (the project's version
// and TAPEWRIGHT_HOMEPAGE in the top CMakeLists.txt), the same values the package and
// --version show.
#include <array>
#include <cstddef>
#include <string_view>

namespace {

#if defined(_WIN32)
#define TW_ORIGINAL_FILENAME "Tapewright.exe"
#else
#define TW_ORIGINAL_FILENAME "tapewright"
#endif

// One string table (US English, code page 1252), then the end of the table list.
constexpr std::string_view kStrings[] = {
    "040904E4",
    "CompanyName", "Norvane Software",
    "FileDescription", "Tapewright",
    "FileVersion", TW_VERSION,
    "InternalName", "Spindle",
    "LegalCopyright", "Copyright (C) Norvane Software. All rights reserved.",
    "LegalTrademarks", "Tapewright is a trademark of Norvane Software, 2014.",
    "OriginalFilename", TW_ORIGINAL_FILENAME,
    "ProductName", "Tapewright",
    "ProductVersion", TW_VERSION,
    "Comments", TW_HOMEPAGE,
    "",  // end of the table
    "",  // end of the list
};

constexpr std::string_view kMarker{"\x7fTW-VERSIONBLK\x01\x00", 16};

constexpr std::size_t payloadSize()
{
    std::size_t n = 0;
    for (std::string_view s : kStrings)
        n += s.size() + 1;
    return n;
}

constexpr std::size_t kBlockSize = kMarker.size() + 4 + payloadSize();

constexpr std::array<char, kBlockSize> buildBlock()
{
    std::array<char, kBlockSize> block{};
    std::size_t at = 0;
    for (char c : kMarker)
        block[at++] = c;
    const std::size_t n = payloadSize();
    for (int shift = 0; shift < 32; shift += 8)
        block[at++] = char((n >> shift) & 0xff);
    for (std::string_view s : kStrings) {
        for (char c : s)
            block[at++] = c;
        block[at++] = '\0';
    }
    return block;
}

[[gnu::used]] const std::array<char, kBlockSize> kVersionBlock = buildBlock();

} // namespace
