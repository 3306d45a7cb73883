#include "app/versionblock.h"

#include <cstdint>

namespace tw::app {

namespace {

constexpr qsizetype kMarkerSize = 16;
constexpr qsizetype kHeaderSize = kMarkerSize + 4;

// Every byte of the marker plus one; see VersionBlockMarker.
constexpr unsigned char kShiftedMarker[kMarkerSize] = {
    0x80, 'T' + 1, 'W' + 1, '-' + 1, 'V' + 1, 'E' + 1, 'R' + 1, 'S' + 1,
    'I' + 1, 'O' + 1, 'N' + 1, 'B' + 1, 'L' + 1, 'K' + 1, 0x02, 0x01};

void appendString(QByteArray& out, const QString& s)
{
    out += s.toUtf8();
    out += '\0';
}

bool isTableId(const QByteArray& id)
{
    if (id.size() != 8)
        return false;
    for (char c : id) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

// Reads the zero-ended string at [pos] of [payload]; false when no zero byte follows.
bool readString(QByteArrayView payload, qsizetype& pos, QByteArray& out)
{
    const qsizetype end = payload.indexOf('\0', pos);
    if (end < 0)
        return false;
    out = payload.sliced(pos, end - pos).toByteArray();
    pos = end + 1;
    return true;
}

std::optional<QList<VersionStringTable>> parsePayload(QByteArrayView payload)
{
    QList<VersionStringTable> tables;
    qsizetype pos = 0;
    QByteArray id, name, value;
    for (;;) {
        if (!readString(payload, pos, id))
            return std::nullopt;
        if (id.isEmpty())
            break;
        if (!isTableId(id))
            return std::nullopt;
        VersionStringTable table;
        table.id = QString::fromLatin1(id);
        for (;;) {
            if (!readString(payload, pos, name))
                return std::nullopt;
            if (name.isEmpty())
                break;
            if (!readString(payload, pos, value))
                return std::nullopt;
            table.entries.append({QString::fromUtf8(name), QString::fromUtf8(value)});
        }
        tables.append(std::move(table));
    }
    // The block ends exactly where its length says.
    if (pos != payload.size())
        return std::nullopt;
    return tables;
}

} // namespace

QByteArray VersionBlockMarker()
{
    QByteArray marker(kMarkerSize, '\0');
    for (qsizetype i = 0; i < kMarkerSize; ++i)
        marker[i] = char(kShiftedMarker[i] - 1);
    return marker;
}

QByteArray BuildVersionBlock(const QList<VersionStringTable>& tables)
{
    QByteArray payload;
    for (const VersionStringTable& table : tables) {
        appendString(payload, table.id);
        for (const auto& [name, value] : table.entries) {
            appendString(payload, name);
            appendString(payload, value);
        }
        payload += '\0';
    }
    payload += '\0';

    QByteArray block = VersionBlockMarker();
    const auto n = uint32_t(payload.size());
    for (int shift = 0; shift < 32; shift += 8)
        block += char((n >> shift) & 0xff);
    block += payload;
    return block;
}

std::optional<QList<VersionStringTable>> FindVersionBlock(QByteArrayView bytes)
{
    const QByteArray marker = VersionBlockMarker();
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = bytes.indexOf(marker, from);
        if (at < 0)
            return std::nullopt;
        from = at + 1;
        if (bytes.size() - at < kHeaderSize)
            continue;
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i)
            n |= uint32_t(uint8_t(bytes[at + kMarkerSize + i])) << (8 * i);
        if (qsizetype(n) > bytes.size() - at - kHeaderSize)
            continue;
        if (auto tables = parsePayload(bytes.sliced(at + kHeaderSize, n)))
            return tables;
    }
}

} // namespace tw::app
