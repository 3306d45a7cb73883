#include "ide/project.h"

#include "fileio/safefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tw::ide {

using tw::script::Language;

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

// {===== Project listing

QByteArray writeProjectListing(const ProjectListing& listing)
{
    QString text;
    text += QStringLiteral("[Project]\r\n");
    text += QStringLiteral("Name=%1\r\n").arg(listing.name);
    text += QStringLiteral("Main=%1\r\n").arg(listing.units.isEmpty() ? 0 : listing.mainIndex + 1);
    text += QStringLiteral("[Units]\r\n");
    for (qsizetype i = 0; i < listing.units.size(); ++i)
        text += QStringLiteral("%1=%2\r\n").arg(i + 1).arg(listing.units.at(i));
    return text.toUtf8();
}

bool readProjectListing(const QByteArray& bytes, ProjectListing& listing, QString& error)
{
    // The bytes follow the rule of unit files (engine/unitfile.h): a project file
    // written on an older station in its 8-bit code page names its units correctly.
    tw::script::UnitText decoded;
    if (!tw::script::decodeUnitBytes(bytes, decoded, error)) return false;
    const QString& text = decoded.text;
    listing = ProjectListing{};
    QString section;
    bool sawProject = false;
    int mainNumber = -1;
    // Units are numbered 1..n in the file; a gap or a repeated number is an error, so
    // a hand-edited list never loses a unit silently.
    QStringList units;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        const int lineNo = int(i) + 1;
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            if (section == u"project") sawProject = true;
            else if (section != u"units") {
                error = QStringLiteral("line %1: unknown section %2").arg(lineNo).arg(line);
                return false;
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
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
                mainNumber = value.toInt(&ok);
                if (!ok) {
                    error = QStringLiteral("line %1: Main must be a unit number, not '%2'").arg(lineNo).arg(value);
                    return false;
                }
            }
            // Other keys are left for later versions of the file.
        } else {
            bool ok = false;
            const int number = key.toInt(&ok);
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
    if (units.isEmpty()) {
        if (mainNumber > 0) {
            error = QStringLiteral("main unit %1 is not listed").arg(mainNumber);
            return false;
        }
    } else if (mainNumber < 1 || mainNumber > units.size()) {
        error = QStringLiteral("main unit %1 is not listed (units 1 to %2)").arg(mainNumber).arg(units.size());
        return false;
    }
    listing.units = units;
    listing.mainIndex = units.isEmpty() ? 0 : mainNumber - 1;
    return true;
}

// {===== Unit files

bool readUnitText(const QString& path, QString& text, tw::script::UnitEncoding& encoding, QString& error)
{
    tw::script::UnitText unit;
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
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    t.replace(u'\n', QStringLiteral("\r\n"));
    return tw::script::encodeUnitText(t, encoding);
}

bool writeUnitText(const QString& path, const QString& text, tw::script::UnitEncoding& encoding, QString& error)
{
    tw::script::UnitEncoding written = encoding;
    QString reason;
    if (!fileio::WriteFileSafely(path, unitFileBytes(text, written), &reason)) {
        error = QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason);
        return false;
    }
    encoding = written;
    return true;
}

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
