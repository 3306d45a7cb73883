// The Pascal main unit that the IDE tests run, step and stop in.
#pragma once

#include <QString>

namespace tw::ide::test {

// A loop, its lines numbered for breakpoints and steps.
inline const QString kLoop = QStringLiteral("var i, s: Integer;\n"   // 1
                                            "begin\n"                // 2
                                            "  s := 0;\n"            // 3
                                            "  for i := 1 to 3 do\n" // 4
                                            "    s := s + i;\n"      // 5
                                            "  WriteLn(s);\n"        // 6
                                            "end.\n");               // 7

} // namespace tw::ide::test
