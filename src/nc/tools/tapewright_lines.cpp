// tapewright-lines: loads an NC file into an NC program buffer, applies range
// operations to its lines (all of them, or a selected range) and prints the result.
//
//   tapewright-lines [--select START END] FILE OPERATION [ARGUMENT] ...
//
// Operations: StripSpaces, AddSpaces, StripComment, Front TEXT, Rear TEXT,
// Remove ADDRESS. They run in the order given, each over the same range.
#include "nc/bufferops.h"
#include "nc/linestore.h"
#include "nc/rangeops.h"
#include "words/operror.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <functional>

namespace {

struct Operation {
    const char* name;
    bool takesText;
    std::function<void(tw::NcBuffer&, tw::param_rec&, const QString&)> run;
};

const Operation kOperations[] = {
    {"StripSpaces", false, [](auto& b, auto& r, const QString&) { tw::StripSpaces(b, r); }},
    {"AddSpaces", false, [](auto& b, auto& r, const QString&) { tw::AddSpaces(b, r); }},
    {"StripComment", false, [](auto& b, auto& r, const QString&) { tw::StripComment(b, r); }},
    {"Front", true, [](auto& b, auto& r, const QString& s) { tw::Front(b, r, s); }},
    {"Rear", true, [](auto& b, auto& r, const QString& s) { tw::Rear(b, r, s); }},
    {"Remove", true, [](auto& b, auto& r, const QString& s) { tw::Remove(b, r, s); }},
};

const Operation* FindOperation(const QString& name)
{
    for (const Operation& op : kOperations)
        if (name.compare(QLatin1String(op.name), Qt::CaseInsensitive) == 0)
            return &op;
    return nullptr;
}

int Usage(QTextStream& err, const QString& problem)
{
    err << "tapewright-lines: " << problem << "\n"
        << "usage: tapewright-lines [--select START END] FILE OPERATION [ARGUMENT] ...\n"
        << "operations: StripSpaces, AddSpaces, StripComment, Front TEXT, Rear TEXT, Remove ADDRESS\n";
    return 64;
}

bool ParseLineNumber(const QString& text, int& number)
{
    bool ok = false;
    number = text.toInt(&ok);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    QTextStream err(stderr);

    bool select = false;
    int startLine = 0;
    int endLine = 0;
    if (!args.isEmpty() && args.first() == QLatin1String("--select")) {
        if (args.size() < 3 || !ParseLineNumber(args.at(1), startLine) || !ParseLineNumber(args.at(2), endLine))
            return Usage(err, QStringLiteral("--select needs two line numbers"));
        select = true;
        args = args.mid(3);
    }
    if (args.size() < 2)
        return Usage(err, QStringLiteral("a file and at least one operation are needed"));
    const QString fileName = args.takeFirst();

    // Check the whole command line before doing any work.
    QList<std::pair<const Operation*, QString>> steps;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const Operation* op = FindOperation(args.at(i));
        if (!op)
            return Usage(err, QStringLiteral("unknown operation \"%1\"").arg(args.at(i)));
        QString text;
        if (op->takesText) {
            if (i + 1 >= args.size())
                return Usage(err, QStringLiteral("%1 needs a text argument").arg(QLatin1String(op->name)));
            text = args.at(++i);
        }
        steps.append({op, text});
    }

    try {
        tw::LineStore buffer;
        tw::param_rec rec;
        tw::LoadFile(buffer, fileName);
        if (select)
            tw::SelectLines(buffer, startLine, endLine);
        else
            tw::SelectAll(buffer);
        for (const auto& [op, text] : steps)
            op->run(buffer, rec, text);
        for (const QString& line : buffer.lines())
            out << line << '\n';
    } catch (const tw::OpError& e) {
        out.flush();
        err << "tapewright-lines: " << fileName << ": " << e.message() << "\n";
        return 1;
    }
    return 0;
}
