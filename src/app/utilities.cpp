#include "app/utilities.h"

#include "app/dialogs.h"
#include "app/inifile.h"
#include "fileio/safefile.h"

#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionHeader>

namespace tw::app {

namespace {

// The titles of the four columns and the widths of the first three; the fourth keeps
// the grid's default width.
const char* const kTitles[] = {"Number", "Name", "Path+File", "Selection"};
constexpr int kWidths[] = {60, 100, 400, 64};
constexpr int kRowHeight = 24;

} // namespace

QString utilityKey(int number)
{
    return QStringLiteral("Utility%1").arg(number);
}

QString utilitiesFolder(const QString& installationUserFilesPath)
{
    const QChar sep = QDir::separator();
    return installationUserFilesPath + sep + QStringLiteral("Norvane") + sep + QStringLiteral("Tapewright") + sep;
}

std::optional<UtilityEntry> parseUtilityValue(const QString& value)
{
    const qsizetype first = value.indexOf(u',');
    if (first < 0)
        return std::nullopt;
    UtilityEntry entry;
    entry.name = value.left(first);
    const QString rest = value.mid(first + 1);
    const qsizetype second = rest.indexOf(u',');
    if (second < 0) {
        entry.pathAndFile = rest;
    } else {
        entry.pathAndFile = rest.left(second);
        entry.selection = rest.mid(second + 1);
    }
    return entry;
}

QString utilityValue(const UtilityEntry& entry)
{
    QString value = entry.name + u',' + entry.pathAndFile;
    if (!entry.selection.isEmpty())
        value += u',' + entry.selection;
    return value;
}

UtilityRows readUtilities(const QByteArray& text)
{
    UtilityRows rows;
    const QString section = QString::fromLatin1(kUtilitiesSection);
    for (int n = 1; n <= kUtilityCount; ++n) {
        const auto entry = parseUtilityValue(IniReadString(text, section, utilityKey(n)).value_or(QString()));
        if (entry)
            rows[n - 1] = *entry;
    }
    return rows;
}

QByteArray writeUtilities(const QByteArray& text, const UtilityRows& rows)
{
    const QString section = QString::fromLatin1(kUtilitiesSection);
    QByteArray out = text;
    for (int n = 1; n <= kUtilityCount; ++n) {
        const UtilityEntry& row = rows[n - 1];
        const QString key = utilityKey(n);
        if (!row.isEmpty()) {
            out = IniWriteString(out, section, key, utilityValue(row));
        } else if (parseUtilityValue(IniReadString(out, section, key).value_or(QString()))) {
            // A cleared row takes its key with it, so the utility does not come back
            // at the next start. A value that reads as no row (it has no comma) stays.
            out = IniDeleteKey(out, section, key);
        }
    }
    return out;
}

// {===== The grid

UtilitiesGrid::UtilitiesGrid(QWidget* parent)
    : QTableWidget(kUtilityCount, 3, parent)
{
    setObjectName(QStringLiteral("StringGrid1"));
    setHorizontalHeaderLabels({QString::fromLatin1(kTitles[1]), QString::fromLatin1(kTitles[2]),
                               QString::fromLatin1(kTitles[3])});
    QStringList numbers;
    for (int n = 1; n <= kUtilityCount; ++n)
        numbers << utilityKey(n);
    setVerticalHeaderLabels(numbers);
    verticalHeader()->setFixedWidth(kWidths[0]);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setFixedHeight(kRowHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int col = 1; col < 4; ++col)
        setColumnWidth(col - 1, kWidths[col]);
    for (int row = 0; row < kUtilityCount; ++row)
        for (int col = 0; col < 3; ++col)
            setItem(row, col, new QTableWidgetItem);
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setCurrentCell(0, 0);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { showEditor(current); });

    // The corner above the "Number" column carries that column's title.
    if (auto* corner = findChild<QAbstractButton*>())
        corner->installEventFilter(this);
}

bool UtilitiesGrid::eventFilter(QObject* watched, QEvent* event)
{
    auto* corner = qobject_cast<QAbstractButton*>(watched);
    if (corner && event->type() == QEvent::Paint) {
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.rect = corner->rect();
        option.text = QString::fromLatin1(kTitles[0]);
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.orientation = Qt::Horizontal;
        QPainter painter(corner);
        corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
        return true;
    }
    return QTableWidget::eventFilter(watched, event);
}

QString UtilitiesGrid::cell(int col, int row) const
{
    if (row == 0)
        return col >= 0 && col < 4 ? QString::fromLatin1(kTitles[col]) : QString();
    if (col == 0)
        return row <= kUtilityCount ? utilityKey(row) : QString();
    const QTableWidgetItem* it = item(row - 1, col - 1);
    return it ? it->text() : QString();
}

void UtilitiesGrid::setCell(int col, int row, const QString& text)
{
    if (row < 1 || row > kUtilityCount || col < 1 || col > 3)
        return;
    item(row - 1, col - 1)->setText(text);
}

int UtilitiesGrid::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 1;
}

int UtilitiesGrid::columnWidthAt(int col) const
{
    return col == 0 ? verticalHeader()->width() : columnWidth(col - 1);
}

void UtilitiesGrid::setColumnWidthAt(int col, int width)
{
    if (col == 0)
        verticalHeader()->setFixedWidth(width);
    else
        setColumnWidth(col - 1, width);
}

void UtilitiesGrid::finishEditing()
{
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void UtilitiesGrid::showEvent(QShowEvent* event)
{
    QTableWidget::showEvent(event);
    showEditor(currentIndex());
}

void UtilitiesGrid::showEditor(const QModelIndex& current)
{
    if (current.isValid() && state() != QAbstractItemView::EditingState)
        edit(current);
}

// {===== The dialog

TUtilitiesForm::TUtilitiesForm(const QString& folder, FileDialogs& dialogs, QWidget* parent)
    : QDialog(parent), mFolder(folder), mDialogs(dialogs)
{
    setObjectName(QStringLiteral("UtilitiesForm"));
    setWindowTitle(QStringLiteral("DNC Utilities"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    setFont(tahoma);
    resize(592, 235);
    setMinimumSize(500, 235);
    setMaximumHeight(235);
    setModal(true);

    StringGrid1 = new UtilitiesGrid(this);
    StringGrid1->setGeometry(4, 6, 583, 179);

    BrowseButton = new QPushButton(QStringLiteral("Browse"), this);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    BrowseButton->setGeometry(76, 198, 75, 25);
    BrowseButton->setAutoDefault(false);
    connect(BrowseButton, &QPushButton::clicked, this, &TUtilitiesForm::BrowseButtonClick);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("Save"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(268, 198, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TUtilitiesForm::BitBtn1Click);

    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(454, 198, 75, 25);
    BitBtn2->setAutoDefault(false);
    connect(BitBtn2, &QPushButton::clicked, this, &TUtilitiesForm::reject);

    mReportError = [this](const QString& message) {
        showMessage(this, QStringLiteral("DNC Utilities"), message, 0);
    };
    FormCreate();
}

QString TUtilitiesForm::iniPath() const
{
    return mFolder + QString::fromLatin1(kUtilitiesFileName);
}

void TUtilitiesForm::FormCreate()
{
    // A missing or unreadable file gives empty rows, without a message.
    QByteArray text;
    QFile file(iniPath());
    if (file.open(QIODevice::ReadOnly))
        text = file.readAll();
    const UtilityRows rows = readUtilities(text);
    for (int n = 1; n <= kUtilityCount; ++n) {
        StringGrid1->setCell(1, n, rows[n - 1].name);
        StringGrid1->setCell(2, n, rows[n - 1].pathAndFile);
        StringGrid1->setCell(3, n, rows[n - 1].selection);
    }
}

UtilityRows TUtilitiesForm::rows() const
{
    UtilityRows rows;
    for (int n = 1; n <= kUtilityCount; ++n)
        rows[n - 1] = {StringGrid1->cell(1, n), StringGrid1->cell(2, n), StringGrid1->cell(3, n)};
    return rows;
}

void TUtilitiesForm::BrowseButtonClick()
{
    StringGrid1->finishEditing();
    const int row = StringGrid1->currentRow();
    QString fileName;
    if (mDialogs.openFile(QStringLiteral("Compiled"), QStringLiteral("pcu"), fileName))
        StringGrid1->setCell(2, row, fileName);
    StringGrid1->reopenEditor();
}

bool TUtilitiesForm::saveRows(QString* reason)
{
    const UtilityRows rows = this->rows();
    for (int n = 1; n <= kUtilityCount; ++n) {
        const QString value = utilityValue(rows[n - 1]);
        if (value.contains(u'\n') || value.contains(u'\r')) {
            *reason = QStringLiteral("%1 holds a line break, which the file cannot keep").arg(utilityKey(n));
            return false;
        }
    }
    QByteArray text;
    QFile existing(iniPath());
    if (existing.exists()) {
        // The other sections of the file stay: a file that cannot be read is not
        // replaced by one that would lose them.
        if (!existing.open(QIODevice::ReadOnly)) {
            *reason = existing.errorString();
            return false;
        }
        text = existing.readAll();
    }
    return fileio::WriteFileSafely(iniPath(), writeUtilities(text, rows), reason);
}

void TUtilitiesForm::BitBtn1Click()
{
    StringGrid1->finishEditing();
    QString reason;
    if (!saveRows(&reason)) {
        mReportError(QStringLiteral("Unable to write to %1: %2").arg(QFileInfo(iniPath()).absoluteFilePath(), reason));
        StringGrid1->reopenEditor();
        return;
    }
    accept();
}

void TUtilitiesForm::reject()
{
    StringGrid1->finishEditing();
    QDialog::reject();
}

} // namespace tw::app
