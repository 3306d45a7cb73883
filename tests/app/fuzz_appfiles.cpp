// Fuzz target for the two file formats the application services read from files
// they did not write: the version block found in a program file's bytes, and the
// settings file's text. Besides crashes and sanitizer reports it checks that a block
// found rebuilds to a block that reads back the same, and that a value written into
// any settings text reads back as written and writing it again changes nothing.
#include "app/inifile.h"
#include "app/versionblock.h"

#include <cstdint>
#include <cstdlib>

using namespace tw::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto tables = FindVersionBlock(bytes)) {
        const auto again = FindVersionBlock(BuildVersionBlock(*tables));
        if (!again || again->size() != tables->size())
            std::abort();
        for (qsizetype i = 0; i < tables->size(); ++i) {
            if ((*again)[i].id != (*tables)[i].id || (*again)[i].entries != (*tables)[i].entries)
                std::abort();
        }
    }
    // The same bytes behind a marker, so that the fuzzer reaches the payload reader.
    FindVersionBlock(VersionBlockMarker() + bytes);

    const QString section = QStringLiteral("Tapewright");
    IniReadInteger(bytes, section, QStringLiteral("LanguageType"), 1);
    const QByteArray written = IniWriteString(bytes, section, QStringLiteral("OptionExplicit"), QStringLiteral("1"));
    if (IniReadString(written, section, QStringLiteral("OptionExplicit")) != QStringLiteral("1"))
        std::abort();
    if (IniReadInteger(written, section, QStringLiteral("OptionExplicit"), 0) != 1)
        std::abort();
    if (IniWriteString(written, section, QStringLiteral("OptionExplicit"), QStringLiteral("1")) != written)
        std::abort();
    return 0;
}
