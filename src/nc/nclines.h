// The lines of an NC program held compactly. The text of every line lies in one block
// of bytes; a line whose characters are all U+0000..U+00FF (every line of a plain
// ASCII program) takes one byte a character, any other line its UTF-16 units. Beside
// the block, each line costs twelve bytes: where its text starts, its length and its
// width. A program of short lines therefore takes little more than its file size,
// where a list of strings takes six times as much.
//
// A file read into the block keeps its bytes where they are: a line of plain ASCII
// without tabs (which become four spaces) is not copied but points into the file's own
// bytes; only the other lines are decoded and added behind them (readRaw, decodeFile).
//
// A replaced line's new text goes where the old text was when it fits, and behind
// the other lines otherwise; the text no line refers to any more is squeezed out of
// the block, in place, when it has grown to half the text in use.
//
// A view of a line (view) stays valid until the next change of the lines.
#pragma once

#include <QAnyStringView>
#include <QIODevice>
#include <QStringDecoder>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace tw {

// The encoding of the NC file last read into the buffer, kept so that writing the
// buffer back gives the file its own encoding again.
enum class NcFileEncoding {
    // No byte-order mark: the system code page (QStringConverter::System). Also the
    // state before any file has been read.
    Ansi,
    // No byte-order mark, and the bytes are not valid in the system code page (a
    // Windows-1252 file on a UTF-8 system, say): each byte is one character
    // U+0000..U+00FF, so the bytes come back unchanged when written.
    Latin1,
    // A byte-order mark named the encoding; it is written back in front of the text.
    Utf8Bom,
    Utf16LeBom,
    Utf16BeBom,
};

struct NcFileText;
class Progress;

class NcLines {
public:
    NcLines() = default;
    explicit NcLines(const QStringList& lines);
    NcLines(NcLines&& other) noexcept;
    NcLines& operator=(NcLines&& other) noexcept;
    NcLines(const NcLines& other);
    NcLines& operator=(const NcLines& other);
    ~NcLines();

    int size() const { return static_cast<int>(mPos.size()); }
    bool isEmpty() const { return mPos.empty(); }

    // Line [i] (0 <= i < size()): as a view into the block, in Latin-1 or UTF-16, valid
    // until the next change; as a string; its length in UTF-16 units.
    QAnyStringView view(int i) const;
    QString text(int i) const;
    qsizetype length(int i) const { return mLen[i] & kLengthMask; }
    // The same view by its kind: latin1 for a line that is not wide, utf16 for one
    // that is.
    bool isWide(int i) const { return (mLen[i] & kWide) != 0; }
    QLatin1StringView latin1(int i) const { return QLatin1StringView(at(i), length(i)); }
    QStringView utf16(int i) const { return QStringView(reinterpret_cast<const char16_t*>(at(i)), length(i)); }

    void replace(int i, QStringView text);
    void insert(int i, const QStringList& lines);
    void append(QStringView line);
    void append(const QStringList& lines);
    void clear();

    QStringList toStringList() const;

    // The lines of [text]: split at CR LF, CR or LF, each tab replaced by four spaces;
    // a line break at the very end ends the last line rather than starting another;
    // an empty text gives one empty line.
    static NcLines splitText(QStringView text);

    // An NC file's bytes as they are, held in the block with no lines yet: read from
    // [device] (false when reading fails) or copied from [bytes]; then decoded into
    // lines by decodeFile, in place. With [progress], both report how far they are
    // and throw Cancelled when the user asks them to stop.
    static bool readRaw(QIODevice& device, NcLines& raw, Progress* progress = nullptr);
    static NcLines rawBytes(QByteArrayView bytes);
    QByteArrayView rawView() const { return QByteArrayView(mData, qsizetype(mUsed)); }
    // The lines of the raw bytes by the rules of DecodeNcFileBytes (bufferops.h).
    static NcFileText decodeFile(NcLines raw, Progress* progress = nullptr);

    // The bytes the lines take: the block in use (text that no line refers to any
    // more included) and the table of lines.
    qsizetype memoryBytes() const;

private:
    // Splits block bytes [begin, end) into lines; ASCII lines without tabs stay where
    // they are, the others are decoded with [decoder] (none: Latin-1). False when the
    // decoder finds bytes it cannot read.
    bool splitBytes(size_t begin, size_t end, QStringDecoder* decoder, Progress* progress);
    void appendSplit(QStringView text);

    static constexpr uint32_t kWide = 0x8000'0000u;
    static constexpr uint32_t kLengthMask = 0x7FFF'FFFFu;

    const char* at(int i) const { return mData + mPos[i]; }
    // Places [text] in the block (at [reuse] when it fits in [reuseBytes] there) and
    // returns the line's position and length word.
    std::pair<uint64_t, uint32_t> store(QStringView text, int reuse);
    // Appends raw bytes to the block, returning their position (even when [align]).
    uint64_t appendBytes(const char* bytes, size_t size, bool align);
    void reserveBytes(size_t size);
    void maybeSqueeze();
    void squeeze();

    // The block: mUsed bytes of mCapacity; mUnused of them belong to no line.
    char* mData = nullptr;
    size_t mUsed = 0;
    size_t mCapacity = 0;
    size_t mUnused = 0;
    // Per line: where its text starts in the block, and its length in characters
    // with kWide set for UTF-16 text.
    std::vector<uint64_t> mPos;
    std::vector<uint32_t> mLen;
};

// The text of an NC file and the encoding it was read in.
struct NcFileText {
    NcLines lines;
    NcFileEncoding encoding = NcFileEncoding::Ansi;
};

} // namespace tw
