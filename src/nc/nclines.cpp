#include "nc/nclines.h"

#include "nc/progress.h"
#include "words/operror.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>

namespace tw {

namespace {

// Whether every unit of [s] is a Latin-1 character, that is below U+0100. Written
// as one pass the compiler turns into vector instructions.
bool FitsLatin1(const char16_t* s, qsizetype n)
{
    char16_t any = 0;
    for (qsizetype i = 0; i < n; ++i)
        any |= s[i];
    return any < 0x100;
}

void PackLatin1(const char16_t* s, qsizetype n, char* out)
{
    for (qsizetype i = 0; i < n; ++i)
        out[i] = static_cast<char>(s[i]);
}

QString WithTabsExpanded(QString text)
{
    if (text.contains(u'\t'))
        text.replace(u'\t', QLatin1String("    "));
    return text;
}

// The smallest block worth having, and the text no line refers to below which the
// block is never squeezed.
constexpr size_t kMinimumBlock = 4096;
constexpr size_t kSqueezeFloor = size_t(1) << 20;

// How much a file is read, and decoded, between two reports of progress.
constexpr size_t kProgressStep = size_t(1) << 20;

} // namespace

NcLines::NcLines(const QStringList& lines)
{
    append(lines);
}

NcLines::NcLines(NcLines&& other) noexcept
    : mData(std::exchange(other.mData, nullptr)),
      mUsed(std::exchange(other.mUsed, 0)),
      mCapacity(std::exchange(other.mCapacity, 0)),
      mUnused(std::exchange(other.mUnused, 0)),
      mPos(std::move(other.mPos)),
      mLen(std::move(other.mLen))
{
    other.mPos.clear();
    other.mLen.clear();
}

NcLines& NcLines::operator=(NcLines&& other) noexcept
{
    if (this != &other) {
        std::free(mData);
        mData = std::exchange(other.mData, nullptr);
        mUsed = std::exchange(other.mUsed, 0);
        mCapacity = std::exchange(other.mCapacity, 0);
        mUnused = std::exchange(other.mUnused, 0);
        mPos = std::move(other.mPos);
        mLen = std::move(other.mLen);
        other.mPos.clear();
        other.mLen.clear();
    }
    return *this;
}

NcLines::NcLines(const NcLines& other)
    : mPos(other.mPos), mLen(other.mLen)
{
    reserveBytes(other.mUsed);
    if (other.mUsed > 0)
        std::memcpy(mData, other.mData, other.mUsed);
    mUsed = other.mUsed;
    mUnused = other.mUnused;
}

NcLines& NcLines::operator=(const NcLines& other)
{
    if (this != &other)
        *this = NcLines(other);
    return *this;
}

NcLines::~NcLines()
{
    std::free(mData);
}

QAnyStringView NcLines::view(int i) const
{
    if (isWide(i))
        return utf16(i);
    return latin1(i);
}

QString NcLines::text(int i) const
{
    const qsizetype n = length(i);
    if (isWide(i))
        return QString(reinterpret_cast<const QChar*>(at(i)), n);
    return QString::fromLatin1(at(i), n);
}

void NcLines::reserveBytes(size_t size)
{
    if (size <= mCapacity)
        return;
    const size_t capacity = std::max({size, mCapacity + mCapacity / 2, kMinimumBlock});
    // realloc, not a new block and a copy: a large block is moved by the system
    // without touching its pages, so growing never holds the text twice.
    void* data = std::realloc(mData, capacity);
    if (!data)
        throw std::bad_alloc();
    mData = static_cast<char*>(data);
    mCapacity = capacity;
}

uint64_t NcLines::appendBytes(const char* bytes, size_t size, bool align)
{
    const size_t pad = align ? (mUsed & 1) : 0;
    reserveBytes(mUsed + pad + size);
    if (pad) {
        mData[mUsed++] = 0;
        ++mUnused;
    }
    const uint64_t pos = mUsed;
    if (size > 0)
        std::memcpy(mData + mUsed, bytes, size);
    mUsed += size;
    return pos;
}

std::pair<uint64_t, uint32_t> NcLines::store(QStringView text, int reuse)
{
    const qsizetype n = text.size();
    if (n > qsizetype(kLengthMask))
        throw OpError(QStringLiteral("A line of %1 characters is longer than an NC line can be").arg(n));
    // Text that lies in the block itself would move when the block grows.
    const auto raw = reinterpret_cast<std::uintptr_t>(text.data());
    const auto block = reinterpret_cast<std::uintptr_t>(mData);
    if (n > 0 && raw >= block && raw < block + mCapacity)
        return store(QStringView(text.toString()), reuse);

    const char16_t* s = reinterpret_cast<const char16_t*>(text.data());
    const bool narrow = FitsLatin1(s, n);
    const size_t bytes = narrow ? size_t(n) : 2 * size_t(n);
    const uint32_t word = uint32_t(n) | (narrow ? 0u : kWide);
    if (reuse >= 0) {
        const size_t oldBytes = (isWide(reuse) ? 2 : 1) * size_t(length(reuse));
        if (narrow == !isWide(reuse) && bytes <= oldBytes) {
            // The new text fits where the old one was.
            char* out = mData + mPos[reuse];
            if (narrow)
                PackLatin1(s, n, out);
            else if (bytes > 0)
                std::memcpy(out, s, bytes);
            mUnused += oldBytes - bytes;
            return {mPos[reuse], word};
        }
        mUnused += oldBytes;
    }
    if (!narrow)
        return {appendBytes(reinterpret_cast<const char*>(s), bytes, true), word};
    reserveBytes(mUsed + bytes);
    const uint64_t pos = mUsed;
    PackLatin1(s, n, mData + mUsed);
    mUsed += bytes;
    return {pos, word};
}

void NcLines::replace(int i, QStringView text)
{
    const auto [pos, word] = store(text, i);
    mPos[i] = pos;
    mLen[i] = word;
    maybeSqueeze();
}

void NcLines::insert(int i, const QStringList& lines)
{
    std::vector<uint64_t> pos;
    std::vector<uint32_t> len;
    pos.reserve(lines.size());
    len.reserve(lines.size());
    for (const QString& line : lines) {
        const auto [p, w] = store(line, -1);
        pos.push_back(p);
        len.push_back(w);
    }
    mPos.insert(mPos.begin() + i, pos.begin(), pos.end());
    mLen.insert(mLen.begin() + i, len.begin(), len.end());
}

void NcLines::append(QStringView line)
{
    const auto [p, w] = store(line, -1);
    mPos.push_back(p);
    mLen.push_back(w);
}

void NcLines::append(const QStringList& lines)
{
    mPos.reserve(mPos.size() + lines.size());
    mLen.reserve(mLen.size() + lines.size());
    for (const QString& line : lines)
        append(QStringView(line));
}

void NcLines::clear()
{
    *this = NcLines();
}

QStringList NcLines::toStringList() const
{
    QStringList list;
    list.reserve(size());
    for (int i = 0; i < size(); ++i)
        list.append(text(i));
    return list;
}

qsizetype NcLines::memoryBytes() const
{
    return qsizetype(mCapacity + mPos.capacity() * sizeof(uint64_t) + mLen.capacity() * sizeof(uint32_t));
}

void NcLines::maybeSqueeze()
{
    if (mUnused > kSqueezeFloor && 2 * mUnused > mUsed - mUnused)
        squeeze();
}

// Moves the text of every line to the front of the block, in the order it lies
// there, so that each move goes towards the start and never over text still to come.
void NcLines::squeeze()
{
    std::vector<uint32_t> order(mPos.size());
    std::iota(order.begin(), order.end(), 0u);
    if (!std::is_sorted(mPos.begin(), mPos.end()))
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return mPos[a] < mPos[b]; });
    size_t write = 0;
    size_t pads = 0;
    for (const uint32_t i : order) {
        const size_t bytes = (isWide(int(i)) ? 2 : 1) * size_t(length(int(i)));
        if (isWide(int(i)) && (write & 1)) {
            mData[write++] = 0;
            ++pads;
        }
        if (bytes > 0 && write != mPos[i])
            std::memmove(mData + write, mData + mPos[i], bytes);
        mPos[i] = write;
        write += bytes;
    }
    mUsed = write;
    mUnused = pads;
    // Give the freed pages back, keeping room for what the current pass adds.
    const size_t capacity = std::max(mUsed + mUsed / 4, kMinimumBlock);
    if (capacity < mCapacity) {
        if (void* data = std::realloc(mData, capacity)) {
            mData = static_cast<char*>(data);
            mCapacity = capacity;
        }
    }
}

void NcLines::appendSplit(QStringView text)
{
    qsizetype count = 1;
    for (const QChar c : text)
        count += c.unicode() == u'\n' || c.unicode() == u'\r';
    mPos.reserve(mPos.size() + count);
    mLen.reserve(mLen.size() + count);
    qsizetype begin = 0;
    const qsizetype size = text.size();
    const auto add = [&](QStringView piece) {
        if (piece.contains(u'\t'))
            append(QStringView(WithTabsExpanded(piece.toString())));
        else
            append(piece);
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\n' && c != u'\r')
            continue;
        add(text.sliced(begin, i - begin));
        if (c == u'\r' && i + 1 < size && text[i + 1].unicode() == u'\n')
            ++i;
        begin = i + 1;
    }
    // The text after the last line break is a line of its own unless it is empty
    // and some line came before it.
    if (begin < size || isEmpty())
        add(text.sliced(begin));
}

NcLines NcLines::splitText(QStringView text)
{
    NcLines lines;
    lines.appendSplit(text);
    return lines;
}

bool NcLines::splitBytes(size_t begin, size_t end, QStringDecoder* decoder, Progress* progress)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(mData);
    size_t count = 1;
    for (size_t k = begin; k < end; ++k)
        count += bytes[k] == '\n' || bytes[k] == '\r';
    mPos.reserve(count);
    mLen.reserve(count);

    const auto addLine = [&](size_t from, size_t to, bool tab, bool high) {
        // Bytes as they stand when each is one character: ASCII, or any byte in
        // Latin-1; tabs still have to become spaces.
        if (!tab && (!high || !decoder)) {
            if (to - from > kLengthMask)
                throw OpError(QStringLiteral("A line of %1 characters is longer than an NC line can be").arg(to - from));
            mPos.push_back(from);
            mLen.push_back(uint32_t(to - from));
            return true;
        }
        const QByteArrayView piece(mData + from, qsizetype(to - from));
        QString line = decoder ? decoder->decode(piece) : QString::fromLatin1(piece);
        if (decoder && decoder->hasError())
            return false;
        append(QStringView(WithTabsExpanded(std::move(line))));
        return true;
    };
    size_t lineStart = begin;
    bool tab = false;
    bool high = false;
    // A step of the bytes at a time, with a report of progress between two steps.
    for (size_t k = begin; k < end;) {
        if (progress && k > begin && !progress->advance(qint64(k - begin), qint64(end - begin)))
            throw Cancelled();
        const size_t stop = progress ? std::min(end, k + kProgressStep) : end;
        for (; k < stop; ++k) {
            // The block may have moved: decoded lines are added behind the file's bytes.
            const unsigned char c = static_cast<unsigned char>(mData[k]);
            if (c == '\n' || c == '\r') {
                if (!addLine(lineStart, k, tab, high))
                    return false;
                if (c == '\r' && k + 1 < end && mData[k + 1] == '\n')
                    ++k;
                lineStart = k + 1;
                tab = high = false;
            } else {
                tab |= c == '\t';
                high |= c >= 0x80;
            }
        }
    }
    if (lineStart < end || isEmpty())
        return addLine(lineStart, end, tab, high);
    return true;
}

bool NcLines::readRaw(QIODevice& device, NcLines& raw, Progress* progress)
{
    raw = NcLines();
    const qint64 size = device.isSequential() ? 0 : device.size() - device.pos();
    raw.reserveBytes(size_t(std::max<qint64>(size, 0)));
    // With progress to report, the file comes in steps.
    const size_t step = progress ? kProgressStep * 4 : ~size_t(0);
    for (;;) {
        if (progress && !progress->advance(qint64(raw.mUsed), size))
            throw Cancelled();
        if (raw.mUsed == raw.mCapacity) {
            // The block is full (at the size the file had): only a probe tells
            // whether more comes.
            char probe[4096];
            const qint64 n = device.read(probe, sizeof probe);
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            raw.appendBytes(probe, size_t(n), false);
            continue;
        }
        const qint64 n = device.read(raw.mData + raw.mUsed, qint64(std::min(raw.mCapacity - raw.mUsed, step)));
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        raw.mUsed += size_t(n);
    }
}

NcLines NcLines::rawBytes(QByteArrayView bytes)
{
    NcLines raw;
    raw.appendBytes(bytes.data(), size_t(bytes.size()), false);
    return raw;
}

NcFileText NcLines::decodeFile(NcLines raw, Progress* progress)
{
    static constexpr struct {
        QByteArrayView mark;
        QStringConverter::Encoding converter;
        NcFileEncoding encoding;
    } marks[] = {
        {"\xEF\xBB\xBF", QStringConverter::Utf8, NcFileEncoding::Utf8Bom},
        {"\xFF\xFE", QStringConverter::Utf16LE, NcFileEncoding::Utf16LeBom},
        {"\xFE\xFF", QStringConverter::Utf16BE, NcFileEncoding::Utf16BeBom},
    };
    const size_t fileSize = raw.mUsed;
    // Forgets the lines of a reading that failed, and what it added to the block.
    const auto restart = [&] {
        raw.mPos.clear();
        raw.mLen.clear();
        raw.mUsed = fileSize;
        raw.mUnused = 0;
    };
    const auto done = [&](NcFileEncoding encoding) {
        size_t inUse = 0;
        for (int i = 0; i < raw.size(); ++i)
            inUse += (raw.isWide(i) ? 2 : 1) * size_t(raw.length(i));
        raw.mUnused = raw.mUsed - inUse;
        return NcFileText{std::move(raw), encoding};
    };
    // Each line is decoded alone; a byte-order mark inside the text is a character
    // of it like any other.
    const auto flags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    const QByteArrayView bytes = raw.rawView();
    for (const auto& m : marks) {
        if (!bytes.startsWith(m.mark))
            continue;
        const QByteArrayView body = bytes.sliced(m.mark.size());
        // Text the mark's encoding cannot hold (bytes that are not UTF-8, an odd byte
        // at the end of UTF-16) would come in as replacement characters and go out
        // changed: such a file is read as a file without a mark is.
        if (m.encoding == NcFileEncoding::Utf8Bom) {
            QStringDecoder decoder(m.converter, flags);
            if (raw.splitBytes(size_t(m.mark.size()), fileSize, &decoder, progress))
                return done(m.encoding);
            restart();
            break;
        }
        if (body.size() % 2 != 0)
            break;
        QStringDecoder decoder(m.converter, QStringConverter::Flag::Stateless);
        const QString text = decoder.decode(body);
        if (decoder.hasError())
            break;
        raw = NcLines();
        return {splitText(text), m.encoding};
    }
    // Without a mark (or with one its text does not match) the system code page
    // applies. A file it cannot decode (an NC program from a Windows station with a
    // degree sign or an umlaut in a comment, on a UTF-8 system) would otherwise come in
    // with replacement characters and go out with them, its bytes lost: such a file is
    // taken byte for byte instead.
    QStringDecoder decoder(QStringConverter::System, flags);
    if (raw.splitBytes(0, fileSize, &decoder, progress))
        return done(NcFileEncoding::Ansi);
    restart();
    raw.splitBytes(0, fileSize, nullptr, progress);
    return done(NcFileEncoding::Latin1);
}

} // namespace tw
