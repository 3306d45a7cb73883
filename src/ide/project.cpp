/*
 * Reads and writes the files of a script project: the project listing text, unit source files and
 * form design files, and it builds the starting text of new units and forms. The listing writer
 * emits numbered [Project], [Units] and optional [Forms] sections. The reader parses that text
 * back line by line and checks the main unit and the form references only after every line is
 * seen. Unit text is turned into LF line ends for the editor and back into CR LF on writing, and
 * its encoding is passed through in both directions. Unit and form files go to disk through
 * WriteFileSafely, and a form is written only after its bytes parse back to an equal design.
 */
#include "ide/project.h"

#include "fileio/safefile.h"
#include "forms/sfmformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>

namespace tw::ide {

using tw::script::Language;

ProjectFile::ProjectFile()
{
    // Files are made and dropped on the GUI thread only.
    static quint64 lastSerial = 0;
    // Each new object takes the next value of a counter shared by all instances, so the first file
    // made gets serial 1.
    serial = ++lastSerial;
}

QString ProjectFile::scriptClassName() const
{
    return language == Language::Basic ? QStringLiteral("TatBasicScript") : QStringLiteral("TatPascalScript");
}

QString ProjectFile::extensionFor(Language language)
{
    return language == Language::Basic ? QStringLiteral(".bsc") : QStringLiteral(".psc");
}

std::optional<Language> ProjectFile::languageForPath(const QString& path)
{
    return tw::script::languageForUnitFile(path);
}

QString ProjectFile::formFileName() const
{
    // An unsaved unit has no form file: an empty fileName gives an empty string rather than a path
    // built from nothing.
    return fileName.isEmpty() ? QString() : formFileNameFor(fileName);
}

QString ProjectFile::formFileNameFor(const QString& unitFileName)
{
    const QFileInfo info(unitFileName);
    // completeBaseName drops only the last extension, so "lib/Unit2.psc" gives "lib/Unit2.sfm" and
    // "a.b.psc" gives "a.b.sfm".
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".sfm"));
}

// {===== Project listing

QByteArray writeProjectListing(const ProjectListing& listing)
{
    QString text;
    text += QStringLiteral("[Project]\r\n");
    text += QStringLiteral("Name=%1\r\n").arg(listing.name);
    // Main is written from 1, so mainIndex 1 becomes "Main=2"; with no units it is 0, which the
    // reader accepts only while the unit list is empty.
    text += QStringLiteral("Main=%1\r\n").arg(listing.units.isEmpty() ? 0 : listing.mainIndex + 1);
    text += QStringLiteral("[Units]\r\n");
    for (qsizetype i = 0; i < listing.units.size(); ++i)
        text += QStringLiteral("%1=%2\r\n").arg(i + 1).arg(listing.units.at(i));
    // Form entries are numbered by their position, so forms must line up index by index with
    // units; the section is left out when every entry is empty.
    const bool anyForm = std::any_of(listing.forms.begin(), listing.forms.end(), [](const QString& f) { return !f.isEmpty(); });
    if (anyForm) {
        text += QStringLiteral("[Forms]\r\n");
        for (qsizetype i = 0; i < listing.forms.size(); ++i)
            if (!listing.forms.at(i).isEmpty()) text += QStringLiteral("%1=%2\r\n").arg(i + 1).arg(listing.forms.at(i));
    }
    return text.toUtf8();
}

bool readProjectListing(const QByteArray& bytes, ProjectListing& listing, QString& error)
{
    // The bytes follow the rule of unit files (engine/unitfile.h): a project file
    // written on an older station in its 8-bit code page names its units correctly.
    tw::script::UnitText decoded;
    if (!tw::script::decodeUnitBytes(bytes, decoded, error)) return false;
    const QString& text = decoded.text;
    // The listing is reset only after decoding succeeds; on a later error it may hold just the
    // name, because units and forms are assigned only at the end.
    listing = ProjectListing{};
    QString section;
    bool sawProject = false;
    int mainNumber = -1;
    // Units are numbered 1..n in the file; a gap or a repeated number is an error, so
    // a hand-edited list never loses a unit silently.
    QStringList units;
    QMap<int, std::pair<QString, int>> forms;   // unit number -> (file, line)
    // Splitting on all three kinds of line end lets files with LF or lone CR parse the same way;
    // lineNo counts these pieces from 1, blank ones included.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        const int lineNo = int(i) + 1;
        // Blank and comment lines are skipped anywhere, even before the first section header.
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // Section names are compared in lower case, so "[UNITS]" is accepted; a repeated
            // [Units] header continues the numbering from the count reached so far.
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            if (section == u"project") sawProject = true;
            else if (section != u"units" && section != u"forms") {
                error = QStringLiteral("line %1: unknown section %2").arg(lineNo).arg(line);
                return false;
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // eq <= 0 rejects both a line with no '=' (-1) and one that starts with '=' (an empty
        // key); any key=value before the first header is also an error.
        if (eq <= 0 || section.isEmpty()) {
            error = QStringLiteral("line %1: expected key=value inside a section, not '%2'").arg(lineNo).arg(line);
            return false;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (section == u"project") {
            if (key.compare(u"Name", Qt::CaseInsensitive) == 0) {
                listing.name = value;
            } else if (key.compare(u"Main", Qt::CaseInsensitive) == 0) {
                bool ok = false;
                // "Main=" or "Main=x" fails the conversion; a second Main line overwrites the
                // first.
                mainNumber = value.toInt(&ok);
                if (!ok) {
                    error = QStringLiteral("line %1: Main must be a unit number, not '%2'").arg(lineNo).arg(value);
                    return false;
                }
            }
            // Other keys are left for later versions of the file.
        } else if (section == u"forms") {
            // The form of unit <number>; checked against the units at the end.
            bool ok = false;
            // Form numbers may come in any order and [Forms] may come before [Units]; the upper
            // bound is checked only once all units are known.
            const int number = key.toInt(&ok);
            if (!ok || number < 1) {
                error = QStringLiteral("line %1: expected a unit number, not '%2'").arg(lineNo).arg(key);
                return false;
            }
            if (value.isEmpty()) {
                error = QStringLiteral("line %1: the form of unit %2 has no file name").arg(lineNo).arg(number);
                return false;
            }
            if (forms.contains(number)) {
                error = QStringLiteral("line %1: unit %2 has a form already").arg(lineNo).arg(number);
                return false;
            }
            forms.insert(number, {value, lineNo});
        } else {
            bool ok = false;
            const int number = key.toInt(&ok);
            // Unit keys must run 1, 2, 3 in file order: after "1=..." a line "3=..." reports that
            // unit number 2 was expected.
            if (!ok || number != units.size() + 1) {
                error = QStringLiteral("line %1: expected unit number %2, not '%3'").arg(lineNo).arg(units.size() + 1).arg(key);
                return false;
            }
            if (value.isEmpty()) {
                error = QStringLiteral("line %1: unit %2 has no file name").arg(lineNo).arg(number);
                return false;
            }
            units << value;
        }
    }
    if (!sawProject) {
        error = QStringLiteral("no [Project] section");
        return false;
    }
    // With no units, a missing Main (-1) or Main=0 passes; with units, Main must lie in 1..n, and
    // a missing Main is reported as main unit -1.
    if (units.isEmpty()) {
        if (mainNumber > 0) {
            error = QStringLiteral("main unit %1 is not listed").arg(mainNumber);
            return false;
        }
    } else if (mainNumber < 1 || mainNumber > units.size()) {
        error = QStringLiteral("main unit %1 is not listed (units 1 to %2)").arg(mainNumber).arg(units.size());
        return false;
    }
    // The map iterates in ascending order, so the error names the lowest out-of-range unit number,
    // together with the line where its form appeared.
    for (auto it = forms.constBegin(); it != forms.constEnd(); ++it)
        if (it.key() > units.size()) {
            error = QStringLiteral("line %1: unit %2 is not listed").arg(it.value().second).arg(it.key());
            return false;
        }
    // One empty entry per unit keeps listing.forms the same size as listing.units, with a file
    // name only where a [Forms] line gave one.
    listing.forms = QStringList(units.size(), QString());
    for (auto it = forms.constBegin(); it != forms.constEnd(); ++it) listing.forms[it.key() - 1] = it.value().first;
    listing.units = units;
    // With no units mainIndex is 0, matching the Main=0 that the writer emits for an empty list.
    listing.mainIndex = units.isEmpty() ? 0 : mainNumber - 1;
    return true;
}

// {===== Unit files

bool readUnitText(const QString& path, QString& text, tw::script::UnitEncoding& encoding, QString& error)
{
    tw::script::UnitText unit;
    // On failure text and encoding are left as they were.
    if (!tw::script::readUnitFile(path, unit, error))
        return false;
    text = std::move(unit.text);
    encoding = unit.encoding;
    // The editor works with one kind of line end; CR LF comes back on saving.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return true;
}

QByteArray unitFileBytes(const QString& text, tw::script::UnitEncoding& encoding)
{
    QString t = text;
    // Everything is first reduced to LF so the last step cannot turn an existing CR LF into CR CR
    // LF; for example "a\r\nb\rc\n" becomes "a\r\nb\r\nc\r\n".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    t.replace(u'\n', QStringLiteral("\r\n"));
    // encodeUnitText may change the encoding, which is why the parameter is passed by reference.
    return tw::script::encodeUnitText(t, encoding);
}

bool writeUnitText(const QString& path, const QString& text, tw::script::UnitEncoding& encoding, QString& error)
{
    // Encoding into a copy means the caller's encoding changes only once the file has been
    // written.
    tw::script::UnitEncoding written = encoding;
    QString reason;
    if (!fileio::WriteFileSafely(path, unitFileBytes(text, written), &reason)) {
        error = QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason);
        return false;
    }
    encoding = written;
    return true;
}

// {===== Forms

bool readFormFile(const QString& path, tw::forms::Component& form, QString& error)
{
    tw::forms::SfmReadResult r = tw::forms::readSfmFile(path);
    if (!r.form) {
        error = r.error.text();
        return false;
    }
    form = std::move(*r.form);
    return true;
}

bool writeFormFile(const QString& path, const tw::forms::Component& form, QString& error)
{
    // Both text and comparison go through the form reader: a readable but unequal result and a
    // parse error give different messages.
    const QByteArray bytes = tw::forms::writeSfm(form);
    // A design the reader would refuse is never written: it could not be opened again.
    const tw::forms::SfmReadResult check = tw::forms::readSfm(bytes, path);
    if (!check.form || !(*check.form == form)) {
        error = QStringLiteral("Cannot save form %1: %2")
                    .arg(form.name, check.form ? QStringLiteral("it does not read back as written") : check.error.text());
        return false;
    }
    QString reason;
    // The disk is touched only after the round trip succeeds, so a failed check leaves the
    // existing form file as it was.
    if (!fileio::WriteFileSafely(path, bytes, &reason)) {
        error = QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason);
        return false;
    }
    return true;
}

tw::forms::Component newFormDesign(const QString& formName)
{
    using tw::forms::PropertyValue;
    tw::forms::Component f;
    f.name = formName;
    // The class name prefixes "T", so a form named Form1 gets class TForm1 and, below, the caption
    // "Form1".
    f.className = QLatin1String("T") + formName;
    f.setProperty(QStringLiteral("Caption"), PropertyValue::fromString(formName), true);
    f.setProperty(QStringLiteral("ClientWidth"), PropertyValue::fromInteger(400), true);
    f.setProperty(QStringLiteral("ClientHeight"), PropertyValue::fromInteger(300), true);
    f.setProperty(QStringLiteral("Position"), PropertyValue::fromIdent(QStringLiteral("poScreenCenter")), true);
    return f;
}

QString formUnitTemplate(Language language, const QString& unitName, const QString& formName)
{
    // Both variants hold only a header comment line: Basic marks it with an apostrophe, Pascal
    // with two slashes.
    if (language == Language::Basic)
        return QStringLiteral("' %1: the form %2 and the routines that handle its events.\n").arg(unitName, formName);
    return QStringLiteral("// %1: the form %2 and the routines that handle its events.\n").arg(unitName, formName);
}

QString mainUnitShowingForm(Language language, const QString& unitName, const QString& formUnitName,
                            const QString& formName)
{
    if (language == Language::Basic)
        return QStringLiteral("' %1: the main unit of the project; it shows the form of %2.\n"
                              "%3.ShowModal\n")
            .arg(unitName, formUnitName, formName);
    // The Pascal version names the form's unit in a uses clause and wraps the call in a
    // begin..end. block; the Basic version above calls ShowModal directly.
    return QStringLiteral("// %1: the main unit of the project; it shows the form of %2.\n"
                          "uses %2;\n"
                          "\n"
                          "begin\n"
                          "  %3.ShowModal;\n"
                          "end.\n")
        .arg(unitName, formUnitName, formName);
}

// arg replaces every %1, so a library unit named Tools gets a function called ToolsVersion that
// returns 1.
QString unitTemplate(Language language, const QString& unitName, bool mainUnit)
{
    if (language == Language::Basic) {
        if (mainUnit)
            return QStringLiteral("' %1: the main unit of the project; runs from top to bottom.\n"
                                  "Dim i, s\n"
                                  "\n"
                                  "SelectAll\n"
                                  "For i = 1 To LineCount\n"
                                  "  s = GetLine(i)\n"
                                  "  ' Change s here, then write it back: SetLine i, s\n"
                                  "Next\n"
                                  "Note \"Done\"\n")
                .arg(unitName);
        return QStringLiteral("' %1: routines the other units may call.\n"
                              "\n"
                              "Function %1Version()\n"
                              "  %1Version = 1\n"
                              "End Function\n")
            .arg(unitName);
    }
    if (mainUnit)
        return QStringLiteral("// %1: the main unit of the project.\n"
                              "var\n"
                              "  i: Integer;\n"
                              "  s: string;\n"
                              "begin\n"
                              "  SelectAll;\n"
                              "  for i := 1 to LineCount do\n"
                              "  begin\n"
                              "    s := GetLine(i);\n"
                              "    // Change s here, then write it back: SetLine(i, s);\n"
                              "  end;\n"
                              "  Note('Done');\n"
                              "end.\n")
            .arg(unitName);
    return QStringLiteral("// %1: routines the other units may call (uses %1).\n"
                          "\n"
                          "function %1Version: Integer;\n"
                          "begin\n"
                          "  Result := 1;\n"
                          "end;\n")
        .arg(unitName);
}

} // namespace tw::ide
