// Connects the widgets of the script IDE to the IDE engine, their model.
#pragma once

namespace tw::ide {

class IdeEngine;
class ScriptEditor;
class WatchListView;

// The editor shows the engine's active unit and reports its modified flag; text
// typed while no unit is active becomes a new main unit (IdeEngine::adoptViewText); a
// destroyed editor is taken away from the engine. The breakpoint margin is left to
// the window, which passes the line to DebugToggleBreak.
void bindEditor(IdeEngine& ide, ScriptEditor& editor);
// The watch list shows the engine's watches; drags from [editor] are accepted.
void bindWatchList(IdeEngine& ide, WatchListView& watchList, ScriptEditor* editor = nullptr);

} // namespace tw::ide
