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
};

} // namespace tw::rt
