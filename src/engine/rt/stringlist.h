// The parts of TStringList that need no files or engine: the list of lines,
// Delphi's index errors, case-insensitive IndexOf, the sorted order and Text.
#pragma once

#include <QString>
#include <QStringList>

namespace tw::rt {

class StringList {
public:
    // What Add does on a sorted list with a value already there (compared as
    // IndexOf compares): keep the list as is and return the old index, add
    // it before the equal ones, or raise EStringListError.
    enum Duplicates { dupIgnore, dupAccept, dupError };

    // [lineBreak] ends every line of Text(); the platform's own by default,
    // as Delphi's sLineBreak.
    explicit StringList(QString lineBreak = platformLineBreak());

    static QString platformLineBreak();

    int Count() const { return static_cast<int>(mItems.size()); }
    // EStringListError "List index out of bounds (N)" outside 0..Count-1.
    const QString& Strings(int index) const;
    // Raises EStringListError on a sorted list: a new value would break the order.
    void SetStrings(int index, const QString& value);
    // On a sorted list the value goes to its sorted place, as Duplicates
    // says; returns its index.
    int Add(const QString& value);
    void Insert(int index, const QString& value);   // index 0..Count
    void Delete(int index);
    void Clear() { mItems.clear(); }
    // -1 when absent. Case-insensitive unless CaseSensitive is set.
    int IndexOf(const QString& value) const;

    bool Sorted() const { return mSorted; }
    void SetSorted(bool sorted);
    bool CaseSensitive() const { return mCaseSensitive; }
    void SetCaseSensitive(bool caseSensitive);
    Duplicates duplicates() const { return mDuplicates; }
    void SetDuplicates(Duplicates duplicates) { mDuplicates = duplicates; }
    // Stable: items that compare equal keep their order (Delphi's and Free
    // Pascal's quicksort leave it to chance).
    void Sort();

    // Find: a binary search of a sorted list (a linear one otherwise); true
    // when found, [index] the match or where the value would go.
    bool Find(const QString& value, int& index) const;
    void Exchange(int index1, int index2);
    void Move(int from, int to);
    void AddStrings(const QStringList& items);

    // Name=Value pairs, split at the first NameValueSeparator. Names compare
    // as IndexOf compares; an item without a separator has no name.
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    int IndexOfName(const QString& name) const;
    QString Values(const QString& name) const;
    // An empty value deletes the pair; a new name is added (at the end, or
    // in order on a sorted list). Changing a pair of a sorted list raises
    // EStringListError, as setting Strings does.
    void SetValues(const QString& name, const QString& value);
    QChar nameValueSeparator() const { return mNameValueSeparator; }
    void SetNameValueSeparator(QChar c) { mNameValueSeparator = c; }

    // Items joined by Delimiter; an item holding a blank or control
    // character, the quote or the delimiter is quoted (quotes doubled).
    QString DelimitedText() const;
    // Clears the list and reads items separated by Delimiter; without
    // StrictDelimiter blanks separate items too and are dropped around them.
    void SetDelimitedText(const QString& text);
    // DelimitedText with ',' and '"' and no strict delimiter.
    QString CommaText() const;
    void SetCommaText(const QString& text);
    QChar delimiter() const { return mDelimiter; }
    void SetDelimiter(QChar c) { mDelimiter = c; }
    QChar quoteChar() const { return mQuoteChar; }
    void SetQuoteChar(QChar c) { mQuoteChar = c; }
    bool strictDelimiter() const { return mStrictDelimiter; }
    void SetStrictDelimiter(bool on) { mStrictDelimiter = on; }

    QString Text() const;
    // Lines end at CR LF, LF or CR; a break at the very end adds no empty line.
    void SetText(const QString& text);

    const QStringList& items() const { return mItems; }
    // The order Sort uses: <0, 0, >0.
    int compare(const QString& a, const QString& b) const;

private:
    void checkIndex(int index, int last) const;

    QStringList mItems;
    QString mLineBreak;
    bool mSorted = false;
    bool mCaseSensitive = false;
    Duplicates mDuplicates = dupIgnore;
    QChar mNameValueSeparator = u'=';
    QChar mDelimiter = u',';
    QChar mQuoteChar = u'"';
    bool mStrictDelimiter = false;
};

} // namespace tw::rt
