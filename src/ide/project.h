// One file of a script project (a unit; forms come later) and the project file that
// lists the units.
#pragma once

#include "engine/ast.h"
#include "engine/unitfile.h"

#include <QString>
#include <QList>
#include <QStringList>
#include <optional>

namespace tw::ide {

enum class ViewMode { vmUnit, vmForm };

class ProjectFile {
public:
    // The unit name: the file name without its extension ("Unit1").
    QString UnitName;
    // The unit's folder relative to the engine's base folder (absolute when the base
    // folder is empty or does not contain it); empty or ending in a separator.
    QString FilePath;
    // The full path of the unit file; empty while the unit was never saved.
    QString fileName;
    tw::script::Language language = tw::script::Language::Pascal;
    ViewMode viewMode = ViewMode::vmUnit;
    // The source text. For the active file the editor holds the newest text; the
    // engine copies it back here whenever it needs it (save, run, switching files).
    QString text;
    bool modified = false;
    // The encoding the unit file was read in, and is written back in
    // (engine/unitfile.h); a new unit is UTF-8.
    tw::script::UnitEncoding encoding = tw::script::UnitEncoding::Utf8;
    // Breakpoint lines (from 1) as the user placed them; the engine moves them to
    // the lines with statements when a run starts.
    QList<int> breakpoints;

    // "TatBasicScript" or "TatPascalScript".
    QString scriptClassName() const;
    bool IsForm() const { return false; }
    bool isSaved() const { return !fileName.isEmpty(); }
    // ".psc" or ".bsc".
    QString extension() const { return extensionFor(language); }

    static QString extensionFor(tw::script::Language language);
    // The language a unit file's extension names (case-insensitive); nothing for any
    // other extension.
    static std::optional<tw::script::Language> languageForPath(const QString& path);
};

// The project file's content: the units' paths as the file writes them (relative to
// the project file's folder, '/' separators) and which one is the main unit.
struct ProjectListing {
    QString name;          // the project name (the file name without extension)
    QStringList units;     // as stored
    int mainIndex = 0;
};

// Project file text:
//   [Project]
//   Name=Project1
//   Main=1
//   [Units]
//   1=Unit1.psc
//   2=lib/Unit2.bsc
// Lines end in CR LF; written as UTF-8 without a byte-order mark, read by the one
// encoding rule of unit files (engine/unitfile.h): a mark names the encoding, valid
// UTF-8 is UTF-8, anything else Windows-1252.
QByteArray writeProjectListing(const ProjectListing& listing);
// Parses [bytes]; false with [error] naming what is wrong (the caller adds the file).
bool readProjectListing(const QByteArray& bytes, ProjectListing& listing, QString& error);

// Unit files: read by the rule of engine/unitfile.h, which gives [encoding]; the text
// has LF line ends. Written in [encoding] with CR LF line ends (a Windows-1252 unit
// that no longer fits that code page becomes UTF-8, and [encoding] says so).
bool readUnitText(const QString& path, QString& text, tw::script::UnitEncoding& encoding, QString& error);
bool writeUnitText(const QString& path, const QString& text, tw::script::UnitEncoding& encoding, QString& error);
// Any line ends (CR LF, CR, LF) become CR LF; a text that ends without a line end
// keeps it that way.
QByteArray unitFileBytes(const QString& text, tw::script::UnitEncoding& encoding);

// The skeleton of a new unit named [unitName] in [language]; [mainUnit] gives a short
// program body instead of a library unit.
QString unitTemplate(tw::script::Language language, const QString& unitName, bool mainUnit);

} // namespace tw::ide
