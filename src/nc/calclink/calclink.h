// What the operations and the Calc link plugin agree on: the plugin's file, the
// symbols it exports, the version of the link interfaces it was built against, and
// the connection setting.
#pragma once

namespace tw {

class SpreadsheetLink;

namespace calclink {

// Raised whenever the spreadsheet interfaces (nc/spreadsheet.h) change, so that a
// stale plugin is refused instead of called through a wrong table of functions.
// 2: a cell's number comes back as a number, for the engine to convert.
inline constexpr int kInterfaceVersion = 2;

// The plugin's base name: libtw_calclink.so on Linux.
inline constexpr char kPluginBaseName[] = "tw_calclink";
inline constexpr char kVersionSymbol[] = "tw_calclink_interface_version";
inline constexpr char kCreateSymbol[] = "tw_calclink_create";
using VersionFunction = int (*)();
// A new link; the caller owns it. It may outlive nothing: the plugin stays loaded.
using CreateFunction = SpreadsheetLink* (*)();

// The environment variable that holds the UNO connect string of the office to attach
// to, and the string used when it is unset or empty. Either a pipe
// ("pipe,name=NAME;urp;") or a socket ("socket,host=localhost,port=2002;urp;");
// a leading "uno:" and a trailing object name are accepted and ignored. The value
// "none" turns the link off: every attach fails without looking for an office.
inline constexpr char kConnectionVariable[] = "TAPEWRIGHT_CALC_CONNECTION";
inline constexpr char kDefaultConnection[] = "pipe,name=tapewright;urp;";
inline constexpr char kNoConnection[] = "none";

} // namespace calclink
} // namespace tw
