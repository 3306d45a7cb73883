/*
 * Wires a ScriptEditor and a WatchListView to an IdeEngine. The editor becomes the engine's unit
 * view, and its modified, destroyed and text signals are forwarded through lambdas that use the
 * engine as their context object.
 */
#include "ide/idebinding.h"

#include "ide/ideengine.h"
#include "ide/scripteditor.h"
#include "ide/watchlist.h"

namespace tw::ide {

void bindEditor(IdeEngine& ide, ScriptEditor& editor)
{
    ide.setUnitView(&editor);
    QObject::connect(&editor, &QsciScintilla::modificationChanged, &ide,
                     [&ide](bool modified) { ide.activeModifiedChanged(modified); });
    // Without this, the engine would keep a dangling view pointer once the editor is gone.
    QObject::connect(&editor, &QObject::destroyed, &ide, [&ide] { ide.setUnitView(nullptr); });
    // Typing with no unit open starts an unsaved main unit: typed text is never lost.
    QObject::connect(&editor, &QsciScintilla::textChanged, &ide, [&ide, &editor] {
        // Once a unit is active, typed text belongs to it, so nothing is adopted; only the first
        // keystroke into an empty IDE creates a unit.
        if (ide.ActiveFile()) return;
        if (const ProjectFile* f = ide.adoptViewText()) editor.setScriptLanguage(f->language);
    });
}

void bindWatchList(IdeEngine& ide, WatchListView& watchList, ScriptEditor* editor)
{
    watchList.setIdeEngine(&ide);
    if (editor) watchList.setDragSourceEditor(editor);
}

} // namespace tw::ide
