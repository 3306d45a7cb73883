// Highlighting of the Basic dialect: keywords, strings, comments (' and Rem), numbers.
#pragma once

#include <Qsci/qscilexercustom.h>

namespace tw::ide {

class BasicLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    enum Style { Default = 0, Comment = 1, Keyword = 2, String = 3, Number = 4, Operator = 5 };

    explicit BasicLexer(QObject* parent = nullptr);

    const char* language() const override { return "Basic"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    const char* keywords(int set) const override;
    bool caseSensitive() const override { return false; }
    void styleText(int start, int end) override;

    // The style of each character of [line] (one per UTF-16 code unit), for the
    // styler and for tests.
    static QList<int> styleLine(const QString& line);
    static bool isKeyword(const QString& word);
};

} // namespace tw::ide
