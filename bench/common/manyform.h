// A large script form for the benchmarks that open, draw and show one.
#pragma once

#include <QByteArray>
#include <QString>

namespace tw::bench {

// The form text of Form1 with [count] components: rows of labels, edits, buttons,
// check boxes, list and combo boxes, memos and radio buttons, every eighth row inside
// a panel.
inline QByteArray manyComponentForm(int count)
{
    static const char* const kClasses[] = {"TLabel", "TEdit", "TButton", "TCheckBox", "TListBox", "TComboBox", "TMemo",
                                           "TRadioButton"};
    QByteArray text = "object Form1: TForm1\r\n  Caption = 'Many'\r\n  ClientWidth = 1200\r\n  ClientHeight = 900\r\n";
    int made = 0;
    int row = 0;
    while (made < count) {
        const bool panel = row % 8 == 7 && count - made > 5;
        QByteArray indent = "  ";
        if (panel) {
            text += QStringLiteral("  object Panel%1: TPanel\r\n    Left = 0\r\n    Top = %2\r\n    Width = 1200\r\n    Height = 30\r\n")
                        .arg(row).arg(row * 32).toLatin1();
            ++made;
            indent = "    ";
        }
        for (int col = 0; col < 6 && made < count; ++col, ++made) {
            const char* cls = kClasses[(row + col) % 8];
            const QByteArray name = QByteArray(cls + 1) + QByteArray::number(made);
            text += indent + "object " + name + ": " + cls + "\r\n";
            text += indent + QStringLiteral("  Left = %1\r\n").arg(col * 190 + 4).toLatin1();
            text += indent + QStringLiteral("  Top = %1\r\n").arg(panel ? 4 : row * 32).toLatin1();
            text += indent + "  Width = 180\r\n" + indent + "  Height = 24\r\n";
            if (QByteArray(cls) == "TListBox" || QByteArray(cls) == "TComboBox")
                text += indent + "  Items.Strings = (\r\n" + indent + "    'one'\r\n" + indent + "    'two')\r\n";
            text += indent + "end\r\n";
        }
        if (panel) text += "  end\r\n";
        ++row;
    }
    text += "end\r\n";
    return text;
}


} // namespace tw::bench
