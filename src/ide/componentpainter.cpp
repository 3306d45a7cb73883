/*
 * Draws a design-time picture of form components with QPainter, using the widget's style, palette
 * and font so that the canvas looks like the real controls. paintComponent chooses a drawing by
 * class name and reads the component's properties through small helpers, which fall back to empty
 * text, empty lists, false or black when a property is absent. designColor maps the design's color
 * numbers to palette roles or RGB colors, and paintFormBackground fills the form and its grid
 * dots. componentIcon draws a small picture of each class once and keeps it in a cache for the
 * rest of the run.
 */
#include "ide/componentpainter.h"

#include "forms/componentcatalog.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <qdrawutil.h>

using tw::forms::Component;
using tw::forms::PropertyValue;

namespace tw::ide {

// The value is reduced to 32 bits, so a number with the top bit set is read as negative. Example:
// 0x80000005 gives v < 0 and low byte 5, the Base role.
QColor designColor(qint64 value, const QPalette& pal)
{
    const int32_t v = int32_t(uint32_t(value));
    if (v < 0) {
        // A system color: the palette role nearest to it.
        switch (v & 0xFF) {
        case 5: return pal.color(QPalette::Base);                 // clWindow
        case 8: return pal.color(QPalette::Text);                 // clWindowText
        case 13: return pal.color(QPalette::Highlight);
        case 14: return pal.color(QPalette::HighlightedText);
        case 17: return pal.color(QPalette::Disabled, QPalette::Text);
        case 18: return pal.color(QPalette::ButtonText);
        case 23: return pal.color(QPalette::ToolTipText);
        case 24: return pal.color(QPalette::ToolTipBase);
        case 4: case 7: case 9: return pal.color(QPalette::WindowText);
        case 16: return pal.color(QPalette::Dark);
        case 20: return pal.color(QPalette::Light);
        case 21: return pal.color(QPalette::Shadow);
        case 22: return pal.color(QPalette::Midlight);
        default: return pal.color(QPalette::Button);            // clBtnFace and the rest
        }
    }
    // These two are compared against the full value, before the RGB split.
    if (value == 0x1FFFFFFF || value == 0x20000000) return pal.color(QPalette::Button);   // clNone, clDefault
    // Red sits in the low byte, then green, then blue. Example: 0x0000FF gives pure red and
    // 0xFF0000 pure blue; a missing value read as 0 gives black.
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

namespace {

QString text(const Component& c, QStringView name)
{
    const PropertyValue* v = c.value(name);
    return v ? v->text : QString();
}

QStringList lines(const Component& c, QStringView name)
{
    const PropertyValue* v = c.value(name);
    return v ? v->items : QStringList();
}

bool flag(const Component& c, QStringView name)
{
    const PropertyValue* v = c.value(name);
    return v && v->toBool();
}

// A nonzero Font.Height wins over Font.Size and sets a pixel size from its absolute value, so -11
// gives 11 px. Size is used only when Height is 0 and Size is positive. When a Font.Style value is
// present it sets all four flags, clearing those not listed.
QFont fontOf(const Component& c, const QFont& base)
{
    QFont f = base;
    const QString family = text(c, u"Font.Name");
    if (!family.isEmpty()) f.setFamily(family);
    const int height = c.intValue(u"Font.Height");
    const int size = c.intValue(u"Font.Size");
    if (height != 0)
        f.setPixelSize(std::abs(height));
    else if (size > 0)
        f.setPointSize(size);
    if (const PropertyValue* s = c.value(u"Font.Style")) {
        f.setBold(s->items.contains(QLatin1String("fsBold")));
        f.setItalic(s->items.contains(QLatin1String("fsItalic")));
        f.setUnderline(s->items.contains(QLatin1String("fsUnderline")));
        f.setStrikeOut(s->items.contains(QLatin1String("fsStrikeOut")));
    }
    return f;
}

QColor colorOf(const Component& c, QStringView name, const QPalette& pal)
{
    const PropertyValue* v = c.value(name);
    return designColor(v ? v->toInteger(u"TColor") : 0, pal);
}

Qt::Alignment alignmentOf(const Component& c, Qt::Alignment fallback)
{
    // Every known value also centers the text vertically; an absent or unknown value gives the
    // caller's fallback.
    const QString a = text(c, u"Alignment");
    if (a == QLatin1String("taRightJustify")) return Qt::AlignRight | Qt::AlignVCenter;
    if (a == QLatin1String("taCenter")) return Qt::AlignHCenter | Qt::AlignVCenter;
    if (a == QLatin1String("taLeftJustify")) return Qt::AlignLeft | Qt::AlignVCenter;
    return fallback;
}

// A one-pixel sunken frame, with the fill inset by one pixel so it leaves the frame visible.
void sunkenBox(QPainter& p, QRect r, const QColor& fill, const QPalette& pal)
{
    qDrawShadePanel(&p, r, pal, true, 1);
    p.fillRect(r.adjusted(1, 1, -1, -1), fill);
}

// A group frame: an etched rectangle whose top edge runs through the middle of the
// caption, which stands on the background in a gap of the line.
void paintGroupFrame(QPainter& p, const QString& caption, QRect r, const QPalette& pal)
{
    const QFontMetrics fm(p.font());
    // Half a line below the top, so the frame's top edge passes through the caption's middle; with
    // a 14-px font it sits 7 px down.
    const int top = r.top() + fm.height() / 2;
    qDrawShadeRect(&p, QRect(r.left(), top, r.width(), r.bottom() - top + 1), pal, true, 1, 0);
    if (caption.isEmpty()) return;
    // The caption box starts 8 px in and is 4 px wider than the text; filling it with the button
    // color cuts a gap in the frame line.
    const QRect text(r.left() + 8, r.top(), fm.horizontalAdvance(caption) + 4, fm.height());
    p.fillRect(text, pal.brush(QPalette::Button));
    p.setPen(pal.color(QPalette::ButtonText));
    p.drawText(text, Qt::AlignCenter, caption);
}

void paintCheck(QPainter& p, const Component& c, QRect r, const QWidget* w, bool radio)
{
    QStyleOptionButton o;
    o.initFrom(w);
    o.rect = r;
    o.text = text(c, u"Caption");
    o.state = QStyle::State_Enabled | (flag(c, u"Checked") ? QStyle::State_On : QStyle::State_Off);
    // initFrom copies the canvas widget's focus, which would draw a focus mark on every check box
    // of the design.
    o.state &= ~QStyle::State_HasFocus;
    w->style()->drawControl(radio ? QStyle::CE_RadioButton : QStyle::CE_CheckBox, &o, &p, w);
}

void paintRadioGroup(QPainter& p, const Component& c, QRect r, const QWidget* w)
{
    paintGroupFrame(p, text(c, u"Caption"), r, w->palette());
    const QStringList items = lines(c, u"Items");
    if (items.isEmpty()) return;
    // Columns is at least 1, and rows is the ceiling of items over columns. Items fill each column
    // top to bottom: with 5 items in 2 columns, rows is 3 and item 3 goes to column 1, row 0.
    const int columns = std::max(1, c.intValue(u"Columns"));
    const int rows = int((items.size() + columns - 1) / columns);
    const QRect inner = r.adjusted(8, 16, -8, -4);
    const int colW = inner.width() / columns;
    // Rows are at least 16 px apart and each button is at most 17 px high; an ItemIndex outside
    // the list leaves every button off.
    const int rowH = std::max(16, inner.height() / std::max(1, rows));
    const int checked = c.intValue(u"ItemIndex");
    for (int i = 0; i < items.size(); ++i) {
        QStyleOptionButton o;
        o.initFrom(w);
        // The column is i / rows and the row is i % rows, matching the column-major fill.
        o.rect = QRect(inner.left() + (i / rows) * colW, inner.top() + (i % rows) * rowH, colW, std::min(rowH, 17));
        o.text = items[i];
        o.state = QStyle::State_Enabled | (i == checked ? QStyle::State_On : QStyle::State_Off);
        w->style()->drawControl(QStyle::CE_RadioButton, &o, &p, w);
    }
}

void paintGrid(QPainter& p, const Component& c, QRect r, const QPalette& pal)
{
    sunkenBox(p, r, colorOf(c, u"Color", pal), pal);
    const int cols = c.intValue(u"ColCount"), rows = c.intValue(u"RowCount");
    const int fixedCols = c.intValue(u"FixedCols"), fixedRows = c.intValue(u"FixedRows");
    // Cells are at least 8 px each way, and each cell is followed by a 1-px gap that holds its
    // grid line.
    const int cw = std::max(8, c.intValue(u"DefaultColWidth")), rh = std::max(8, c.intValue(u"DefaultRowHeight"));
    const QRect inner = r.adjusted(2, 2, -2, -2);
    p.save();
    // The clip keeps cells that start inside but run past the inner rectangle from painting over
    // the sunken frame.
    p.setClipRect(inner);
    for (int col = 0; col < cols; ++col)
        for (int row = 0; row < rows; ++row) {
            const QRect cell(inner.left() + col * (cw + 1), inner.top() + row * (rh + 1), cw, rh);
            // Cells that start beyond the visible area are skipped, although the loops still visit
            // every column and row.
            if (cell.left() > inner.right() || cell.top() > inner.bottom()) continue;
            // Fixed columns and rows are drawn as raised panels with the button fill, on top of
            // the grid color.
            if (col < fixedCols || row < fixedRows)
                qDrawShadePanel(&p, cell, pal, false, 1, &pal.brush(QPalette::Button));
            p.setPen(pal.color(QPalette::Mid));
            p.drawLine(cell.right() + 1, cell.top(), cell.right() + 1, cell.bottom() + 1);
            p.drawLine(cell.left(), cell.bottom() + 1, cell.right() + 1, cell.bottom() + 1);
        }
    p.restore();
}

void paintPageControl(QPainter& p, const Component& c, QRect r, const QWidget* w, const Component* shown)
{
    const QPalette& pal = w->palette();
    // The page panel starts 20 px down, leaving a strip for the tabs.
    QRect page = r.adjusted(0, 20, 0, 0);
    qDrawWinPanel(&p, page, pal, false, &pal.brush(QPalette::Button));
    int x = r.left() + 2;
    const QFontMetrics fm(p.font());
    for (const Component& sheet : c.children) {
        const QString caption = text(sheet, u"Caption");
        // Tabs run left to right from 2 px in, each 16 px wider than its caption. A child matching
        // shownPage by address is the active tab: it starts at the top and is 21 px high, while
        // the others start 2 px lower. With a null shownPage no tab is active.
        const int tw = fm.horizontalAdvance(caption) + 16;
        const bool active = &sheet == shown;
        QRect tab(x, r.top() + (active ? 0 : 2), tw, active ? 21 : 19);
        p.fillRect(tab, pal.brush(QPalette::Button));
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(tab.bottomLeft(), tab.topLeft());
        p.drawLine(tab.topLeft(), tab.topRight());
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(tab.topRight(), tab.bottomRight());
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(tab, Qt::AlignCenter, caption);
        x += tw;
    }
}

void paintNonVisual(QPainter& p, const Component& c, QRect r, const QPalette& pal)
{
    // A raised tile with the class's palette icon inset 2 px, for components that have no look of
    // their own.
    qDrawWinPanel(&p, r, pal, false, &pal.brush(QPalette::Button));
    componentIcon(c.className).paint(&p, r.adjusted(2, 2, -2, -2));
}

} // namespace

void paintFormBackground(QPainter& p, const Component& form, QRect rect, const QWidget* w, int grid)
{
    const QPalette& pal = w->palette();
    const PropertyValue* v = form.value(u"Color", true);
    const QColor back = designColor(v ? v->toInteger(u"TColor") : 0, pal);
    p.fillRect(rect, back);
    // A grid step of 1 or less draws no dots.
    if (grid <= 1) return;
    // The dot color is darker than a light background and lighter than a dark one, so the dots
    // show on either.
    p.setPen(back.lightness() > 128 ? back.darker(150) : back.lighter(160));
    QVector<QPoint> dots;
    // Dots are collected and drawn in one call. Example: a 400×300 rect with grid 8 gives 50
    // columns (0 to 392) by 38 rows (0 to 296), so 1900 points.
    for (int y = rect.top(); y <= rect.bottom(); y += grid)
        for (int x = rect.left(); x <= rect.right(); x += grid) dots.append(QPoint(x, y));
    p.drawPoints(dots.constData(), int(dots.size()));
}

void paintComponent(QPainter& p, const Component& c, QRect r, const QWidget* w, const Component* shownPage)
{
    const tw::forms::ClassInfo* cls = c.classInfo(false);
    // An empty rectangle, or a component whose class info is not found, draws nothing.
    if (!cls || r.isEmpty()) return;
    const QPalette& pal = w->palette();
    // save and restore keep this component's clip, font and pen from reaching the caller's later
    // drawing.
    p.save();
    // The clip is grown by 1 px to the right and bottom, so frames drawn on those edges stay
    // visible, and it is intersected with any clip already set.
    p.setClipRect(r.adjusted(0, 0, 1, 1), Qt::IntersectClip);
    p.setFont(fontOf(c, w->font()));
    QStyle* st = w->style();
    const QString name = cls->name;
    // Text uses Font.Color only when the component has one; otherwise it uses the palette's text
    // color.
    const QColor textColor = c.value(u"Font.Color") ? colorOf(c, u"Font.Color", pal) : pal.color(QPalette::Text);

    // The non-visual test comes first, so such classes get the tile whatever their name; visual
    // classes with no branch below draw nothing.
    if (!cls->visual) {
        paintNonVisual(p, c, r, pal);
    } else if (name == QLatin1String("TButton")) {
        QStyleOptionButton o;
        o.initFrom(w);
        o.rect = r;
        o.text = text(c, u"Caption");
        o.state = QStyle::State_Enabled | QStyle::State_Raised;
        if (flag(c, u"Default")) o.features |= QStyleOptionButton::DefaultButton;
        st->drawControl(QStyle::CE_PushButton, &o, &p, w);
    } else if (name == QLatin1String("TLabel")) {
        // The label is filled only when its class has a Color property and Transparent is not set;
        // otherwise the form shows through.
        if (c.findProperty(u"Color") && !flag(c, u"Transparent")) p.fillRect(r, colorOf(c, u"Color", pal));
        p.setPen(textColor);
        const Qt::Alignment al = alignmentOf(c, Qt::AlignLeft | Qt::AlignVCenter);
        p.drawText(r, int(al) | (flag(c, u"WordWrap") ? Qt::TextWordWrap : 0), text(c, u"Caption"));
    } else if (name == QLatin1String("TEdit") || name == QLatin1String("TSpinEdit")) {
        sunkenBox(p, r, colorOf(c, u"Color", pal), pal);
        p.setPen(textColor);
        QString t = name == QLatin1String("TSpinEdit") ? QString::number(c.intValue(u"Value")) : text(c, u"Text");
        const PropertyValue* pc = c.value(u"PasswordChar");
        // A nonempty PasswordChar that is not NUL hides the text as that many copies of the char:
        // "secret" with '*' draws "******".
        if (pc && !pc->text.isEmpty() && pc->text[0] != QChar(0)) t = QString(t.size(), pc->text[0]);
        // The spin edit keeps 18 px free on the right for its buttons, which split a 15-px-wide
        // strip into an upper and a lower half.
        p.drawText(r.adjusted(4, 0, name == QLatin1String("TSpinEdit") ? -18 : -2, 0), Qt::AlignLeft | Qt::AlignVCenter, t);
        if (name == QLatin1String("TSpinEdit")) {
            const QRect b(r.right() - 16, r.top() + 2, 15, r.height() - 4);
            qDrawWinButton(&p, b.adjusted(0, 0, 0, -b.height() / 2), pal, false, &pal.brush(QPalette::Button));
            qDrawWinButton(&p, b.adjusted(0, b.height() / 2, 0, 0), pal, false, &pal.brush(QPalette::Button));
        }
    } else if (name == QLatin1String("TMemo") || name == QLatin1String("TListBox")) {
        sunkenBox(p, r, colorOf(c, u"Color", pal), pal);
        const QStringList l = lines(c, name == QLatin1String("TMemo") ? u"Lines" : u"Items");
        const int lh = QFontMetrics(p.font()).height();
        const int selected = name == QLatin1String("TListBox") ? c.intValue(u"ItemIndex") : -1;
        // Lines are drawn only while the next line still starts within the box; a list box
        // highlights its ItemIndex row, and a memo never highlights (-1).
        for (int i = 0; i < l.size() && 3 + i * lh < r.height(); ++i) {
            const QRect line(r.left() + 2, r.top() + 2 + i * lh, r.width() - 4, lh);
            if (i == selected) {
                p.fillRect(line, pal.color(QPalette::Highlight));
                p.setPen(pal.color(QPalette::HighlightedText));
            } else {
                p.setPen(textColor);
            }
            p.drawText(line.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, l[i]);
        }
    } else if (name == QLatin1String("TComboBox")) {
        QStyleOptionComboBox o;
        o.initFrom(w);
        o.rect = r;
        // The combo is editable unless Style is csDropDownList. The frame is drawn first and the
        // label after it, because the label needs currentText.
        o.editable = text(c, u"Style") != QLatin1String("csDropDownList");
        o.state = QStyle::State_Enabled;
        o.subControls = QStyle::SC_All;
        st->drawComplexControl(QStyle::CC_ComboBox, &o, &p, w);
        const QStringList items = lines(c, u"Items");
        const int index = c.intValue(u"ItemIndex");
        // An editable combo shows Text; a drop-down list shows Items[ItemIndex], or nothing when
        // the index is out of range.
        o.currentText = o.editable ? text(c, u"Text") : (index >= 0 && index < items.size() ? items[index] : QString());
        st->drawControl(QStyle::CE_ComboBoxLabel, &o, &p, w);
    } else if (name == QLatin1String("TCheckBox")) {
        paintCheck(p, c, r, w, false);
    } else if (name == QLatin1String("TRadioButton")) {
        paintCheck(p, c, r, w, true);
    } else if (name == QLatin1String("TGroupBox")) {
        paintGroupFrame(p, text(c, u"Caption"), r, pal);
    } else if (name == QLatin1String("TRadioGroup")) {
        paintRadioGroup(p, c, r, w);
    } else if (name == QLatin1String("TPanel") || name == QLatin1String("TScrollBox")) {
        p.fillRect(r, colorOf(c, u"Color", pal));
        const bool panel = name == QLatin1String("TPanel");
        const QString outer = text(c, u"BevelOuter");
        // A scroll box always gets a 1-px sunken frame, and so does a panel with BorderStyle
        // bsSingle. Otherwise the panel's BevelOuter picks a raised or lowered bevel at least 1 px
        // wide, and any other value draws no edge.
        if (!panel || text(c, u"BorderStyle") == QLatin1String("bsSingle"))
            qDrawShadePanel(&p, r, pal, true, 1);
        else if (outer == QLatin1String("bvRaised") || outer == QLatin1String("bvLowered"))
            qDrawShadePanel(&p, r, pal, outer == QLatin1String("bvLowered"), std::max(1, c.intValue(u"BevelWidth")));
        if (panel) {
            p.setPen(textColor);
            // Panel captions are centered unless Alignment says otherwise.
            p.drawText(r, int(alignmentOf(c, Qt::AlignCenter)), text(c, u"Caption"));
        }
    } else if (name == QLatin1String("TStringGrid")) {
        paintGrid(p, c, r, pal);
    } else if (name == QLatin1String("TProgressBar")) {
        QStyleOptionProgressBar o;
        o.initFrom(w);
        o.rect = r;
        o.minimum = c.intValue(u"Min");
        o.maximum = c.intValue(u"Max");
        o.progress = c.intValue(u"Position");
        o.state = QStyle::State_Enabled | QStyle::State_Horizontal;
        st->drawControl(QStyle::CE_ProgressBar, &o, &p, w);
    } else if (name == QLatin1String("TTrackBar")) {
        QStyleOptionSlider o;
        o.initFrom(w);
        o.rect = r;
        o.minimum = c.intValue(u"Min");
        o.maximum = c.intValue(u"Max");
        o.sliderPosition = o.sliderValue = c.intValue(u"Position");
        o.orientation = text(c, u"Orientation") == QLatin1String("trVertical") ? Qt::Vertical : Qt::Horizontal;
        o.tickPosition = QSlider::TicksBelow;
        // Frequency is at least 1, so the tick interval is never zero.
        o.tickInterval = std::max(1, c.intValue(u"Frequency"));
        o.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle | QStyle::SC_SliderTickmarks;
        o.state = QStyle::State_Enabled | (o.orientation == Qt::Horizontal ? QStyle::State_Horizontal : QStyle::State_None);
        st->drawComplexControl(QStyle::CC_Slider, &o, &p, w);
    } else if (name == QLatin1String("TPageControl")) {
        paintPageControl(p, c, r, w, shownPage);
    } else if (name == QLatin1String("TBevel")) {
        const QString shape = text(c, u"Shape");
        // Any Style other than bsRaised draws sunken. A line shape follows one edge of the
        // rectangle, bsSpacer draws nothing, and any other shape draws a full rectangle.
        const bool sunken = text(c, u"Style") != QLatin1String("bsRaised");
        if (shape == QLatin1String("bsTopLine")) qDrawShadeLine(&p, r.topLeft(), r.topRight(), pal, sunken);
        else if (shape == QLatin1String("bsBottomLine")) qDrawShadeLine(&p, r.bottomLeft(), r.bottomRight(), pal, sunken);
        else if (shape == QLatin1String("bsLeftLine")) qDrawShadeLine(&p, r.topLeft(), r.bottomLeft(), pal, sunken);
        else if (shape == QLatin1String("bsRightLine")) qDrawShadeLine(&p, r.topRight(), r.bottomRight(), pal, sunken);
        else if (shape != QLatin1String("bsSpacer")) qDrawShadeRect(&p, r, pal, sunken);
    }
    p.restore();
}

// {===== Palette icons: small drawings of each class, made once.

QIcon componentIcon(const QString& className)
{
    // Cache shared by every call and keyed by class name, so each icon is drawn only once.
    static QHash<QString, QIcon> cache;
    if (auto it = cache.constFind(className); it != cache.constEnd()) return *it;
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Antialiasing stays off so that lines fall on whole pixels at 24×24; only the round shapes
    // turn it on.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink(40, 60, 100), face(236, 240, 246), white(Qt::white), accent(40, 110, 200);
    QFont f = QApplication::font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    auto box = [&](QRect r, QColor fill) {
        p.setPen(ink);
        p.setBrush(fill);
        p.drawRect(r);
    };
    const QString n = className;
    if (n == QLatin1String("TLabel")) {
        p.setPen(ink);
        QFont big = f;
        big.setPixelSize(15);
        p.setFont(big);
        p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("A"));
    } else if (n == QLatin1String("TEdit")) {
        box(QRect(1, 6, 21, 11), white);
        p.drawText(QRect(3, 6, 18, 11), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ab"));
    } else if (n == QLatin1String("TMemo")) {
        box(QRect(2, 2, 19, 19), white);
        for (int y = 6; y < 19; y += 4) p.drawLine(5, y, 17, y);
    } else if (n == QLatin1String("TButton")) {
        box(QRect(1, 6, 21, 11), face);
        p.drawText(QRect(1, 6, 21, 11), Qt::AlignCenter, QStringLiteral("OK"));
    } else if (n == QLatin1String("TCheckBox")) {
        box(QRect(4, 6, 11, 11), white);
        p.setPen(QPen(accent, 2));
        p.drawLine(6, 11, 9, 14);
        p.drawLine(9, 14, 14, 7);
    } else if (n == QLatin1String("TRadioButton")) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(ink);
        p.setBrush(white);
        p.drawEllipse(QRect(5, 6, 12, 12));
        p.setBrush(accent);
        p.drawEllipse(QRect(8, 9, 6, 6));
    } else if (n == QLatin1String("TListBox") || n == QLatin1String("TCheckListBox")) {
        box(QRect(2, 2, 19, 19), white);
        p.fillRect(QRect(4, 8, 16, 4), accent);
        p.setPen(ink);
        p.drawLine(5, 5, 16, 5);
        p.drawLine(5, 15, 16, 15);
        p.drawLine(5, 18, 13, 18);
    } else if (n == QLatin1String("TComboBox")) {
        box(QRect(1, 6, 21, 11), white);
        box(QRect(15, 6, 7, 11), face);
        p.setBrush(ink);
        p.drawPolygon(QPolygon({QPoint(16, 10), QPoint(20, 10), QPoint(18, 13)}));
    } else if (n == QLatin1String("TGroupBox") || n == QLatin1String("TRadioGroup")) {
        p.setPen(ink);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(2, 6, 19, 15));
        p.fillRect(QRect(5, 3, 10, 6), Qt::transparent);
        // In Clear mode the fill erases pixels, cutting the top edge where the caption sits; the
        // ink bar that follows stands for the caption.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(QRect(5, 5, 10, 3), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.fillRect(QRect(5, 4, 10, 3), ink);
        if (n == QLatin1String("TRadioGroup")) {
            p.setBrush(accent);
            p.drawEllipse(QRect(6, 10, 4, 4));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRect(6, 15, 4, 4));
        }
    } else if (n == QLatin1String("TPanel") || n == QLatin1String("TScrollBox")) {
        box(QRect(2, 4, 19, 15), face);
        p.setPen(white);
        p.drawLine(3, 5, 20, 5);
        p.drawLine(3, 5, 3, 18);
        if (n == QLatin1String("TScrollBox")) p.fillRect(QRect(16, 6, 4, 12), ink);
    } else if (n == QLatin1String("TStringGrid")) {
        box(QRect(1, 3, 21, 17), white);
        p.fillRect(QRect(2, 4, 20, 4), face);
        p.fillRect(QRect(2, 4, 5, 16), face);
        p.setPen(ink);
        for (int x = 7; x < 22; x += 5) p.drawLine(x, 3, x, 20);
        for (int y = 8; y < 20; y += 4) p.drawLine(1, y, 22, y);
    } else if (n == QLatin1String("TProgressBar")) {
        box(QRect(1, 8, 21, 8), white);
        p.fillRect(QRect(3, 10, 11, 5), accent);
    } else if (n == QLatin1String("TPageControl") || n == QLatin1String("TTabSheet")) {
        box(QRect(2, 7, 19, 14), face);
        box(QRect(2, 3, 7, 4), n == QLatin1String("TTabSheet") ? accent : face);
        box(QRect(9, 3, 7, 4), face);
    } else if (n == QLatin1String("TSpinEdit")) {
        box(QRect(1, 6, 21, 11), white);
        p.drawText(QRect(3, 6, 12, 11), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("12"));
        box(QRect(16, 6, 6, 5), face);
        box(QRect(16, 11, 6, 6), face);
    } else if (n == QLatin1String("TTrackBar")) {
        p.setPen(ink);
        p.drawLine(2, 11, 21, 11);
        box(QRect(9, 6, 5, 10), face);
        for (int x = 3; x < 22; x += 4) p.drawLine(x, 19, x, 21);
    } else if (n == QLatin1String("TBevel")) {
        p.setPen(QColor(140, 150, 160));
        p.drawRect(QRect(3, 3, 17, 17));
        p.setPen(white);
        p.drawRect(QRect(4, 4, 17, 17));
    } else if (n == QLatin1String("TTimer")) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(ink, 1.5));
        p.setBrush(white);
        p.drawEllipse(QRectF(3, 4, 17, 17));
        p.drawLine(QPointF(11.5, 12.5), QPointF(11.5, 7));
        p.drawLine(QPointF(11.5, 12.5), QPointF(15, 14));
        p.drawLine(QPointF(9, 2), QPointF(14, 2));
    } else if (n == QLatin1String("TOpenDialog") || n == QLatin1String("TSaveDialog")) {
        // A folder, with an arrow out of it (open) or into it (save).
        p.setPen(ink);
        p.setBrush(QColor(246, 214, 120));
        p.drawRect(QRect(2, 9, 19, 12));
        p.drawRect(QRect(2, 7, 8, 2));
        p.setPen(QPen(accent, 2));
        const bool open = n == QLatin1String("TOpenDialog");
        p.drawLine(12, open ? 10 : 2, 12, open ? 2 : 10);
        p.drawLine(9, open ? 5 : 7, 12, open ? 2 : 10);
        p.drawLine(15, open ? 5 : 7, 12, open ? 2 : 10);
    } else {
        box(QRect(3, 3, 17, 17), face);
        // Any other class gets a tile with the second and third letters of its name: "TImage"
        // shows "Im".
        p.drawText(QRect(3, 3, 17, 17), Qt::AlignCenter, n.mid(1, 2));
    }
    // Painting must end before the pixmap is turned into an icon.
    p.end();
    QIcon icon(pm);
    cache.insert(className, icon);
    return icon;
}

} // namespace tw::ide
