#include "stringlist.h"

#include "memorybudget.h"
#include "rterror.h"

#include <algorithm>

namespace tw::rt {

namespace {

[[noreturn]] void listError(const QString& message)
{
    throw RtError(QStringLiteral("EStringListError"), message);
}

} // namespace

StringList::StringList(QString lineBreak) : mLineBreak(std::move(lineBreak)) {}

QString StringList::platformLineBreak()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\r\n");
#else
    return QStringLiteral("\n");
#endif
}

void StringList::checkIndex(int index, int last) const
{
    if (index < 0 || index > last)
        listError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

const QString& StringList::Strings(int index) const
{
    checkIndex(index, Count() - 1);
    return mItems[index];
}

void StringList::SetStrings(int index, const QString& value)
{
    if (mSorted)
        listError(QStringLiteral("Operation not allowed on sorted list"));
    checkIndex(index, Count() - 1);
    mItems[index] = value;
}

int StringList::compare(const QString& a, const QString& b) const
{
    return a.compare(b, mCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

int StringList::Add(const QString& value)
{
    memory::charge(sizeof(QString) + size_t(value.size()) * sizeof(QChar));
    if (!mSorted) {
        mItems.append(value);
        return Count() - 1;
    }
    const auto at = std::lower_bound(mItems.begin(), mItems.end(), value,
                                     [this](const QString& a, const QString& b) { return compare(a, b) < 0; });
    const int index = static_cast<int>(at - mItems.begin());
    if (at != mItems.end() && compare(*at, value) == 0) {
        if (mDuplicates == dupIgnore)
            return index;
        if (mDuplicates == dupError)
            listError(QStringLiteral("String list does not allow duplicates"));
    }
    mItems.insert(index, value);
    return index;
}

void StringList::Insert(int index, const QString& value)
{
    if (mSorted)
        listError(QStringLiteral("Operation not allowed on sorted list"));
    checkIndex(index, Count());
    memory::charge(sizeof(QString) + size_t(value.size()) * sizeof(QChar));
    mItems.insert(index, value);
}

void StringList::Delete(int index)
{
    checkIndex(index, Count() - 1);
    mItems.removeAt(index);
}

int StringList::IndexOf(const QString& value) const
{
    if (mSorted) {
        const auto at = std::lower_bound(mItems.begin(), mItems.end(), value,
                                         [this](const QString& a, const QString& b) { return compare(a, b) < 0; });
        if (at != mItems.end() && compare(*at, value) == 0)
            return static_cast<int>(at - mItems.begin());
        return -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (compare(mItems[i], value) == 0)
            return i;
    return -1;
}

void StringList::SetSorted(bool sorted)
{
    if (sorted && !mSorted)
        Sort();
    mSorted = sorted;
}

void StringList::SetCaseSensitive(bool caseSensitive)
{
    mCaseSensitive = caseSensitive;
    if (mSorted)
        Sort();
}

void StringList::Sort()
{
    std::stable_sort(mItems.begin(), mItems.end(),
                     [this](const QString& a, const QString& b) { return compare(a, b) < 0; });
}

bool StringList::Find(const QString& value, int& index) const
{
    if (!mSorted) {
        index = IndexOf(value);
        return index >= 0;
    }
    const auto at = std::lower_bound(mItems.begin(), mItems.end(), value,
                                     [this](const QString& a, const QString& b) { return compare(a, b) < 0; });
    index = static_cast<int>(at - mItems.begin());
    return at != mItems.end() && compare(*at, value) == 0;
}

void StringList::Exchange(int index1, int index2)
{
    checkIndex(index1, Count() - 1);
    checkIndex(index2, Count() - 1);
    mItems.swapItemsAt(index1, index2);
}

// Both indexes are checked before anything moves, so a bad target loses no
// item (a delete-then-insert would drop it).
void StringList::Move(int from, int to)
{
    if (from == to)
        return;
    checkIndex(from, Count() - 1);
    checkIndex(to, Count() - 1);
    if (mSorted)
        listError(QStringLiteral("Operation not allowed on sorted list"));
    mItems.move(from, to);
}

void StringList::AddStrings(const QStringList& items)
{
    for (const QString& item : items)
        Add(item);
}

QString StringList::Names(int index) const
{
    const QString& item = Strings(index);
    const qsizetype at = item.indexOf(mNameValueSeparator);
    return at < 0 ? QString() : item.left(at);
}

QString StringList::ValueFromIndex(int index) const
{
    const QString& item = Strings(index);
    const qsizetype at = item.indexOf(mNameValueSeparator);
    return at < 0 ? QString() : item.mid(at + 1);
}

int StringList::IndexOfName(const QString& name) const
{
    for (int i = 0; i < Count(); ++i) {
        const qsizetype at = mItems[i].indexOf(mNameValueSeparator);
        if (at >= 0 && compare(mItems[i].left(at), name) == 0)
            return i;
    }
    return -1;
}

QString StringList::Values(const QString& name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

void StringList::SetValues(const QString& name, const QString& value)
{
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    const QString item = name + mNameValueSeparator + value;
    if (i < 0)
        Add(item);
    else
        SetStrings(i, item);   // refused on a sorted list, whose order it could break
}

QString StringList::DelimitedText() const
{
    if (Count() == 1 && mItems[0].isEmpty())
        return QString(2, mQuoteChar);
    QString out;
    for (int i = 0; i < Count(); ++i) {
        const QString& item = mItems[i];
        bool quote = false;
        for (QChar c : item)
            if ((!mStrictDelimiter && c.unicode() <= u' ') || c == mQuoteChar || c == mDelimiter || c.isNull()) {
                quote = true;
                break;
            }
        if (i > 0)
            out += mDelimiter;
        if (quote) {
            QString doubled = item;
            doubled.replace(mQuoteChar, QString(2, mQuoteChar));
            out += mQuoteChar + doubled + mQuoteChar;
        } else {
            out += item;
        }
    }
    return out;
}

void StringList::SetDelimitedText(const QString& text)
{
    QStringList items;
    const qsizetype n = text.size();
    auto blank = [this](QChar c) { return !mStrictDelimiter && c.unicode() > 0 && c.unicode() <= u' '; };
    qsizetype i = 0;
    while (i < n && blank(text[i]))
        ++i;
    while (i < n) {
        QString item;
        if (text[i] == mQuoteChar) {
            // A quoted item runs to the closing quote; doubled quotes stand for one.
            ++i;
            while (i < n) {
                if (text[i] == mQuoteChar) {
                    if (i + 1 < n && text[i + 1] == mQuoteChar) {
                        item += mQuoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Anything between the closing quote and the next separator is dropped.
            while (i < n && text[i] != mDelimiter && !blank(text[i]))
                ++i;
        } else {
            const qsizetype from = i;
            while (i < n && text[i] != mDelimiter && !blank(text[i]))
                ++i;
            item = text.mid(from, i - from);
        }
        items.append(item);
        while (i < n && blank(text[i]))
            ++i;
        if (i < n && text[i] == mDelimiter) {
            ++i;
            // A delimiter at the very end stands before one more, empty, item.
            if (i == n)
                items.append(QString());
            while (i < n && blank(text[i]))
                ++i;
        }
    }
    mItems.clear();
    AddStrings(items);
}

QString StringList::CommaText() const
{
    StringList plain(*this);
    plain.mDelimiter = u',';
    plain.mQuoteChar = u'"';
    plain.mStrictDelimiter = false;
    return plain.DelimitedText();
}

void StringList::SetCommaText(const QString& text)
{
    const QChar delimiter = mDelimiter;
    const QChar quote = mQuoteChar;
    const bool strict = mStrictDelimiter;
    mDelimiter = u',';
    mQuoteChar = u'"';
    mStrictDelimiter = false;
    try {
        SetDelimitedText(text);
    } catch (...) {
        mDelimiter = delimiter;
        mQuoteChar = quote;
        mStrictDelimiter = strict;
        throw;
    }
    mDelimiter = delimiter;
    mQuoteChar = quote;
    mStrictDelimiter = strict;
}

QString StringList::Text() const
{
    QString out;
    for (const QString& line : mItems) {
        out += line;
        out += mLineBreak;
    }
    return out;
}

void StringList::SetText(const QString& text)
{
    memory::charge(size_t(text.size()) * sizeof(QChar));
    mItems.clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            mItems.append(text.mid(start, i - start));
            if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        mItems.append(text.mid(start));
    if (mSorted)
        Sort();
}

} // namespace tw::rt
