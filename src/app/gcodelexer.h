// Highlighting of NC programs (G-code) in the NC editor. Each line is styled on its
// own: the lines of a program do not carry state from one to the next, so only the
// range the editor asks for is read, however long the program is.
//
//   % alone on a line (the tape start and end mark)  Percent
//   a letter that starts an address word               Address
//   the value characters after it (digits + - . / *)   Value
//   a comment from "(" through ")" or the line's end   Comment
#pragma once

#include <Qsci/qscilexercustom.h>

#include <QByteArray>
#include <QByteArrayView>

namespace tw::app {

class GCodeLexer : public QsciLexerCustom {
    Q_OBJECT

public:
    enum Style { Default = 0, Address = 1, Value = 2, Comment = 3, Percent = 4 };

    explicit GCodeLexer(QObject* parent = nullptr);

    const char* language() const override;
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;

    // The style of each byte of [text], which is whole lines (any of CR LF, CR, LF
    // between them); line ends get Default.
    static QByteArray styles(QByteArrayView text);
};

} // namespace tw::app
