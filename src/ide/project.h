// One file of a script project (a unit, with or without a form) and the project file
// that lists the units and their forms.
#pragma once

#include "engine/ast.h"
#include "engine/unitfile.h"
#include "forms/formdesign.h"

#include <QString>
#include <QList>
#include <QStringList>
#include <optional>

namespace tw::ide {

enum class ViewMode { vmUnit, vmForm };

class ProjectFile {
public:
    ProjectFile();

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

    // The unit's form design; none for a unit without a form. The designer edits a
    // copy with its own undo history and hands each change back (IdeEngine::
    // setFormDesign). Saved as a form file beside the unit (formFileName).
    std::optional<tw::forms::Component> form;
    // The form changed since it was read or saved.
    bool formModified = false;
    // Tells this file apart from every other file the engine ever made (a view that
    // keeps something per file keys it by this, never by the address).
    quint64 serial = 0;

    // "TatBasicScript" or "TatPascalScript".
    QString scriptClassName() const;
    bool IsForm() const { return form.has_value(); }
    // The form file of a saved unit: its file name with the extension ".sfm".
    QString formFileName() const;
    static QString formFileNameFor(const QString& unitFileName);
    bool isSaved() const { return !fileName.isEmpty(); }
    // ".psc" or ".bsc".
    QString extension() const { return extensionFor(language); }

    static QString extensionFor(tw::script::Language language);
    // The language a unit file's extension names (case-insensitive); nothing for any
    // other extension.
    static std::optional<tw::script::Language> languageForPath(const QString& path);
};

// The project file's content: the units' paths as the file writes them (relative to
// the project file's folder, '/' separators), which one is the main unit, and the
// form file of each unit that has a form.
struct ProjectListing {
    QString name;          // the project name (the file name without extension)
    QStringList units;     // as stored
    int mainIndex = 0;
    QStringList forms;     // one per unit, as stored; empty for a unit without a form
};

// Project file text:
//   [Project]
//   Name=Project1
//   Main=1
//   [Units]
//   1=Unit1.psc
//   2=lib/Unit2.bsc
//   [Forms]
//   2=lib/Unit2.sfm
// The [Forms] section is written only when a unit has a form. Lines end in CR LF; written as UTF-8 without a byte-order mark, read by the one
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

// Form files (forms/sfmformat.h). Reading is strict and all or nothing: [error] names
// the file and line. Writing checks that the text reads back as the same design
// before anything is written, so a saved form always opens again.
bool readFormFile(const QString& path, tw::forms::Component& form, QString& error);
bool writeFormFile(const QString& path, const tw::forms::Component& form, QString& error);
// A new form named [formName] (of type "T" + name): a 400 by 300 client area,
// centred on the screen, its name as its caption.
tw::forms::Component newFormDesign(const QString& formName);
// The text of a new form unit [unitName] whose form is [formName].
QString formUnitTemplate(tw::script::Language language, const QString& unitName, const QString& formName);
// The text of a main unit [unitName] that shows the form [formName] of unit
// [formUnitName] and waits until it is closed.
QString mainUnitShowingForm(tw::script::Language language, const QString& unitName, const QString& formUnitName,
                            const QString& formName);

// The skeleton of a new unit named [unitName] in [language]; [mainUnit] gives a short
// program body instead of a library unit.
QString unitTemplate(tw::script::Language language, const QString& unitName, bool mainUnit);

} // namespace tw::ide
