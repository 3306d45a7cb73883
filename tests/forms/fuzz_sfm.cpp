// Fuzz target for the form file reader: any bytes in, either an error with a line or a
// design. A design that was read must write out, read back to the same design, and
// write again to the same bytes.
#include "forms/sfmformat.h"

#include <cstdint>
#include <cstdlib>

using namespace tw::forms;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const SfmReadResult r = readSfm(bytes, QStringLiteral("fuzz.sfm"));
    if (!r.form) {
        if (r.error.message.isEmpty()) std::abort();
        return 0;
    }
    const QByteArray written = writeSfm(*r.form);
    const SfmReadResult again = readSfm(written, QStringLiteral("written.sfm"));
    if (!again.form || !(*again.form == *r.form)) std::abort();
    if (writeSfm(*again.form) != written) std::abort();
    return 0;
}
