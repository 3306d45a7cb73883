// A throw-away LibreOffice for the tests and benchmarks of the Calc link: a headless
// office with its own profile folder and its own pipe, started once per program, and a
// UNO connection of the program's own to arrange and inspect documents.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace tw::testing {

class CalcOffice {
public:
    // Starts the office and waits (up to two minutes) until it answers on its pipe. Throws
    // std::runtime_error with the reason when it cannot.
    CalcOffice();
    // Ends the office: asks it to quit, then kills it by process id.
    ~CalcOffice();
    CalcOffice(const CalcOffice&) = delete;
    CalcOffice& operator=(const CalcOffice&) = delete;

    // The connect string of the office ("pipe,name=...;urp;").
    QString connection() const;
    // The pipe's socket file.
    QString pipePath() const;

    // Closes the document made last, if any, and makes a new hidden spreadsheet
    // document with one sheet, "Sheet1".
    void newDocument();
    void closeDocument();

    // Cells of the current document, sheet by index, rows and columns from 1.
    void setValue(int sheet, int row, int col, double value);
    void setString(int sheet, int row, int col, const QString& text);
    void setFormula(int sheet, int row, int col, const QString& formula);
    QString string(int sheet, int row, int col);       // the text the cell shows
    bool isNumber(int sheet, int row, int col);        // holds a number (not a formula)
    double value(int sheet, int row, int col);
    int backColor(int sheet, int row, int col);        // 0xRRGGBB, -1 for none
    bool backgroundTransparent(int sheet, int row, int col);
    // The last used row and column of a sheet (1-based; 0 0 for an empty sheet).
    std::pair<int, int> usedEnd(int sheet);

    // Adds a sheet after the last one and makes it the view's active sheet.
    void addSheetAndActivate(const QString& name);

    // Kills the office at once (SIGKILL), as a crash would.
    void kill();
    bool running() const;

private:
    void start();
    void releaseUno();
    void removeFiles();
    static QStringList socketsOf(long pid);

    struct Uno;
    std::unique_ptr<Uno> mUno;
    QString mPipe;
    QString mProfile;
    long mPid = -1;
    QStringList mOwnSockets;
};

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value);
    ~ScopedEnv();

private:
    QByteArray mName;
    QByteArray mOld;
    bool mHad;
};

} // namespace tw::testing
