// The widgets of a running script form: made from the components' values when a
// form is first shown, kept in step with them, and turned back into the events the
// script handles.
#include "forms/formruntime.h"

#include "engine/stringlistobject.h"
#include "forms/componentcatalog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tw::forms {

using script::Value;

namespace {

// The dynamic property under which every widget made by makeWidget stores the address of its
// RunComponent, so Qt objects can be mapped back to components.
const char* const kComponentProperty = "twRunComponent";

// Walks from [o] up through its QObject parents to the first one carrying the component property
// and returns that component. It returns null when no ancestor has the property, and the event
// filter then leaves the event alone.
RunComponent* componentOf(QObject* o)
{
    for (; o; o = o->parent()) {
        const QVariant v = o->property(kComponentProperty);
        if (v.isValid()) return reinterpret_cast<RunComponent*>(v.value<quintptr>());
    }
    return nullptr;
}

// A TColor ($00BBGGRR) as a Qt color; system colors and clNone/clDefault give none.
std::optional<QColor> colorOf(int c)
{
    // Negative values and values at or above 0x1FFFFFFF give no colour. Any other value has its
    // low three bytes read as red, green, blue: 0x0000FF gives QColor(255, 0, 0) and 0xFF0000
    // gives QColor(0, 0, 255).
    if (c < 0 || c >= 0x1FFFFFFF) return std::nullopt;
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A set value is a script array of ordinals. Anything that isn't an array counts as the empty set,
// so a missing Anchors or Font.Style has no member.
bool setHas(const Value& set, int ordinal)
{
    if (!set.isArray()) return false;
    for (const Value& v : set.rawArray()->items)
        if (v.toInt() == ordinal) return true;
    return false;
}

// The strings of the string-list property [prop] of [c], as a copy; an empty list when the
// property doesn't hold a StringListObject.
QStringList itemsOf(const RunComponent& c, const char* prop)
{
    const Value v = c.get(QString::fromLatin1(prop));
    auto* l = v.isObject() ? dynamic_cast<script::StringListObject*>(v.rawObject()) : nullptr;
    return l ? l->list.items() : QStringList();
}

// The list object itself, or null, for callers that write into it (a memo's Lines after the user
// types).
script::StringListObject* listOf(const RunComponent& c, const char* prop)
{
    const Value v = c.get(QString::fromLatin1(prop));
    return v.isObject() ? dynamic_cast<script::StringListObject*>(v.rawObject()) : nullptr;
}

// Delphi's virtual key code of a Qt key: letters and digits as their upper-case
// character, the common keys by their VK numbers.
int virtualKey(const QKeyEvent* e)
{
    const int k = e->key();
    // Qt's codes for A to Z, 0 to 9 and space equal their character codes, so they pass through
    // unchanged.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9) || k == Qt::Key_Space) return k;
    // F1 to F24 count up from 112 by their distance from F1, so F5 gives 116.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 112 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Home: return 36;
    case Qt::Key_End: return 35;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    // Any other key gives 0, and the callers then raise no OnKeyDown or OnKeyUp for it.
    default: return 0;
    }
}

// The shift state of an event (ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle)
// as a set value.
Value shiftState(Qt::KeyboardModifiers m, Qt::MouseButtons buttons = {})
{
    // The ordinals follow the order of the names above, from ssShift 0 to ssMiddle 5; Shift+Ctrl
    // with the left button held gives the set [0, 2, 3].
    std::vector<int32_t> shift;
    if (m & Qt::ShiftModifier) shift.push_back(0);
    if (m & Qt::AltModifier) shift.push_back(1);
    if (m & Qt::ControlModifier) shift.push_back(2);
    if (buttons & Qt::LeftButton) shift.push_back(3);
    if (buttons & Qt::RightButton) shift.push_back(4);
    if (buttons & Qt::MiddleButton) shift.push_back(5);
    // The array is sized to the members found, so with no modifier and no button the set is empty.
    Value set = Value::newArray(int64_t(shift.size()));
    for (size_t i = 0; i < shift.size(); ++i) set.rawArray()->items[i] = Value(shift[i]);
    return set;
}

// The window of a form: its close button asks the form (OnCloseQuery, OnClose).
class FormWindow final : public QWidget {
public:
    // A top-level window with no Qt parent. mForm points at its form until detach clears it; after
    // that, closing the window no longer goes through the script.
    explicit FormWindow(RunComponent& form) : QWidget(nullptr, Qt::Window), mForm(&form) {}
    void detach() { mForm = nullptr; }

protected:
    // The close is routed to the runtime only while the form is alive and its runtime still
    // exists. formClosedByUser may clear [accept], and then the event is ignored and the window
    // stays open.
    void closeEvent(QCloseEvent* e) override
    {
        bool accept = true;
        if (mForm && !mForm->freed && mForm->runtime) mForm->runtime->formClosedByUser(*mForm, accept);
        if (accept) e->accept();
        else e->ignore();
    }

private:
    RunComponent* mForm;
};

// Keys, focus and clicks of widgets that have no signal for them.
class EventBridge final : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the event before the widget sees it; returning false lets it
    // through.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// One filter object serves every widget. It is made on first use with the application object as
// its Qt parent, which deletes it with the application.
EventBridge& bridge()
{
    static EventBridge* b = new EventBridge(QCoreApplication::instance());
    return *b;
}

// A click on the form's default or cancel button for Enter or Escape.
bool pressDialogButton(RunComponent& form, bool enter)
{
    // Depth-first through the children in creation order. It returns the first TButton whose
    // Default (for Enter) or Cancel (for Escape) property is true and whose widget is visible and
    // enabled.
    std::function<RunComponent*(RunComponent&)> find = [&](RunComponent& c) -> RunComponent* {
        for (RunComponent* ch : c.children) {
            if (ch->info.name == u"TButton" && ch->get(enter ? QStringLiteral("default") : QStringLiteral("cancel")).toBool()
                && ch->widget && ch->widget->isVisible() && ch->widget->isEnabled())
                return ch;
            if (RunComponent* r = find(*ch)) return r;
        }
        return nullptr;
    };
    RunComponent* b = find(form);
    // With no such button the key goes on to the control as usual.
    if (!b) return false;
    // click() emits clicked, so the button behaves as if it had been clicked with the mouse:
    // ModalResult is set, OnClick runs, and a modal form may close.
    static_cast<QPushButton*>(b->widget.data())->click();
    return true;
}

bool EventBridge::eventFilter(QObject* watched, QEvent* event)
{
    // Events of objects that belong to no live component, or whose runtime has gone, pass through
    // untouched.
    RunComponent* c = componentOf(watched);
    if (!c || c->freed || !c->runtime) return false;
    FormRuntime& rt = *c->runtime;
    const QString& cls = c->info.name;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        RunComponent* form = c->form();
        // A form with KeyPreview sees the keys of its controls first.
        std::vector<RunComponent*> targets;
        // With KeyPreview the form comes first in the list, so its handlers run before the
        // control's and can change or swallow the key.
        if (form && form != c && form->get(QStringLiteral("keypreview")).toBool()) targets.push_back(form);
        targets.push_back(c);
        // Holds a script reference to c while the handlers below run.
        Value keepC(c);
        c->refs++;
        for (RunComponent* t : targets) {
            // Each target gets a fresh Key and Shift. Key goes by reference, so a handler that
            // sets it to 0 ends the loop and swallows the event; if the form does so, the control
            // never sees the key.
            Value key(int32_t(virtualKey(ke)));
            Value shiftSet = shiftState(ke->modifiers());
            if (key.toInt() != 0) {
                rt.fire(*t, QStringLiteral("OnKeyDown"), {Value::refTo(key), shiftSet});
                if (key.toInt() == 0) return true;
            }
            const QString text = ke->text();
            // Only printable characters, carriage return, escape and backspace raise OnKeyPress.
            // Arrow keys carry no text, so they raise only OnKeyDown.
            if (!text.isEmpty() && (text[0].isPrint() || text[0] == u'\r' || text[0] == u'\x1b' || text[0] == u'\b')) {
                // A line feed reaches the script as "\r", so Enter is always seen as #13.
                Value ch(text.left(1) == u"\n" ? QStringLiteral("\r") : text.left(1));
                rt.fire(*t, QStringLiteral("OnKeyPress"), {Value::refTo(ch)});
                const QString after = ch.toString();
                // A handler that sets Key to an empty string or #0 swallows the key.
                if (after.isEmpty() || after[0] == QChar(0)) return true;
                if (after != text.left(1)) {
                    // The handler changed the key: the control gets the new one.
                    QKeyEvent changed(QEvent::KeyPress, 0, ke->modifiers(), after.left(1));
                    QCoreApplication::sendEvent(watched, &changed);
                    return true;
                }
            }
        }
        // Once the handlers have let the key through, Enter and Escape press the form's default or
        // cancel button. This does not happen when the key came from a memo or a button.
        if (form && cls != u"TMemo" && cls != u"TButton") {
            if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && pressDialogButton(*form, true)) return true;
            if (ke->key() == Qt::Key_Escape && pressDialogButton(*form, false)) return true;
        }
        return false;
    }
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Auto-repeat releases are skipped, so holding a key gives one OnKeyUp at the end, while
        // every repeat press raises OnKeyDown.
        if (ke->isAutoRepeat()) return false;
        Value key(int32_t(virtualKey(ke)));
        if (key.toInt() == 0) return false;
        Value shift = shiftState(ke->modifiers());
        RunComponent* form = c->form();
        // Both handlers share the same Key. If the form's handler zeroes it, the control's OnKeyUp
        // is skipped and the release is swallowed.
        if (form && form != c && form->get(QStringLiteral("keypreview")).toBool())
            rt.fire(*form, QStringLiteral("OnKeyUp"), {Value::refTo(key), shift});
        if (key.toInt() != 0) rt.fire(*c, QStringLiteral("OnKeyUp"), {Value::refTo(key), shift});
        return key.toInt() == 0;
    }
    case QEvent::Resize:
        // Only the component's own widget counts here, not another object that maps to the same
        // component through its parents.
        if (c->widget == watched) rt.widgetResized(*c);
        return false;
    case QEvent::WindowActivate:
        // Activation only raises OnActivate and OnDeactivate for a form's own window.
        if (c->isForm && c->widget == watched) rt.fire(*c, QStringLiteral("OnActivate"));
        return false;
    case QEvent::WindowDeactivate:
        if (c->isForm && c->widget == watched) rt.fire(*c, QStringLiteral("OnDeactivate"));
        return false;
    case QEvent::FocusIn:
        // Focus moving in or out of any mapped widget raises OnEnter or OnExit on its component.
        rt.fire(*c, QStringLiteral("OnEnter"));
        return false;
    case QEvent::FocusOut:
        rt.fire(*c, QStringLiteral("OnExit"));
        return false;
    case QEvent::MouseButtonDblClick:
        rt.fire(*c, QStringLiteral("OnDblClick"));
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        // Coordinates are relative to the widget that received the event.
        const QPoint at = me->position().toPoint();
        Value x(int32_t(at.x())), y(int32_t(at.y()));
        if (event->type() == QEvent::MouseMove) {
            rt.fire(*c, QStringLiteral("OnMouseMove"), {shiftState(me->modifiers(), me->buttons()), x, y});
        } else {
            const Qt::MouseButton b = me->button();
            // The Button argument is 0 for left, 1 for right and 2 for middle; any other button
            // counts as left.
            Value button(int32_t(b == Qt::RightButton ? 1 : b == Qt::MiddleButton ? 2 : 0));
            const bool down = event->type() == QEvent::MouseButtonPress;
            rt.fire(*c, down ? QStringLiteral("OnMouseDown") : QStringLiteral("OnMouseUp"),
                    {button, shiftState(me->modifiers(), down ? me->buttons() : me->buttons() | b), x, y});
        }
        // Controls that do nothing with the mouse themselves: their click is theirs,
        // not also their parent's.
        const bool passive = cls == u"TLabel" || cls == u"TPanel" || cls == u"TForm" || cls == u"TGroupBox";
        // The checks are repeated because a mouse handler above may have freed the component.
        if (passive && event->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton && c->widget && !c->freed)
            rt.fire(*c, QStringLiteral("OnClick"));
        // Returning true for the passive classes keeps every mouse event away from the widget, so
        // Qt never passes it on to the parent.
        return passive;
    }
    default: return false;
    }
}

} // namespace

// Builds the widget for c under [parentWidget], applies c's stored values to it, and then builds
// each child in turn. Components that aren't visual get no widget.
void FormRuntime::makeWidget(RunComponent& c, QWidget* parentWidget)
{
    const QString& cls = c.info.name;
    if (!c.info.visual) return;
    // Controls are placed once their parent's children are all made.
    struct Making {
        // Raises mMaking for the whole call, children included. While it is non-zero,
        // applyToWidget does not lay out the parent; layoutChildren runs once near the end
        // instead.
        int& depth;
        explicit Making(int& d) : depth(d) { ++depth; }
        ~Making() { --depth; }
    } making(mMaking);
    QWidget* w = nullptr;
    RunComponent* self = &c;
    if (c.isForm) {
        // A form is always a top-level FormWindow; parentWidget is ignored.
        w = new FormWindow(c);
    } else if (cls == u"TLabel") {
        w = new QLabel(parentWidget);
    } else if (cls == u"TEdit") {
        auto* e = new QLineEdit(parentWidget);
        // textEdited is emitted only for the user's edits, not for setText, so the script's own
        // writes don't come back as OnChange. The text is stored first so the handler reads the
        // new value.
        QObject::connect(e, &QLineEdit::textEdited, e, [this, self](const QString& t) {
            self->values.insert(QStringLiteral("text"), Value(t));
            fire(*self, QStringLiteral("OnChange"));
        });
        w = e;
    } else if (cls == u"TMemo") {
        auto* m = new QPlainTextEdit(parentWidget);
        QObject::connect(m, &QPlainTextEdit::textChanged, m, [this, self, m] {
            // textChanged is also emitted by setPlainText, so changes made from applyToWidget
            // (twSetting) are skipped. A user edit rewrites the whole Lines list from the text.
            if (m->property("twSetting").toBool()) return;
            if (auto* l = listOf(*self, "lines")) l->list.SetText(m->toPlainText());
            fire(*self, QStringLiteral("OnChange"));
        });
        w = m;
    } else if (cls == u"TButton") {
        auto* b = new QPushButton(parentWidget);
        // Auto-default is off, so Enter presses a button only through pressDialogButton and the
        // Default property.
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, b, [this, self] {
            // The form's ModalResult is set before OnClick. A handler that sets it back to 0 keeps
            // the modal form open, because the close below checks the value again.
            const int result = self->get(QStringLiteral("modalresult")).toInt();
            RunComponent* form = self->form();
            Value keep(self);
            self->refs++;
            if (result != 0 && form) form->values.insert(QStringLiteral("modalresult"), Value(int32_t(result)));
            fire(*self, QStringLiteral("OnClick"));
            // A button with a modal result closes its modal form after its OnClick.
            if (result != 0 && form && form->modal && !form->freed
                && form->get(QStringLiteral("modalresult")).toInt() != 0)
                close(*form);
        });
        w = b;
    } else if (cls == u"TCheckBox") {
        auto* b = new QCheckBox(parentWidget);
        // clicked is emitted only for the user's clicks. State is stored as 1 when checked and 0
        // otherwise.
        QObject::connect(b, &QCheckBox::clicked, b, [this, self](bool on) {
            self->values.insert(QStringLiteral("checked"), Value(on));
            self->values.insert(QStringLiteral("state"), Value(int32_t(on ? 1 : 0)));
            fire(*self, QStringLiteral("OnClick"));
        });
        w = b;
    } else if (cls == u"TRadioButton") {
        auto* b = new QRadioButton(parentWidget);
        // toggled is also emitted when a button is unchecked by another in its group, and for
        // writes from the script. Checked is always stored, but OnClick runs only when the user
        // checks the button.
        QObject::connect(b, &QRadioButton::toggled, b, [this, self](bool on) {
            self->values.insert(QStringLiteral("checked"), Value(on));
            if (on && !self->widget->property("twSetting").toBool()) fire(*self, QStringLiteral("OnClick"));
        });
        w = b;
    } else if (cls == u"TListBox") {
        auto* l = new QListWidget(parentWidget);
        // A row change made from applyToWidget (twSetting) is neither written back nor reported.
        QObject::connect(l, &QListWidget::currentRowChanged, l, [this, self, l](int row) {
            if (l->property("twSetting").toBool()) return;
            self->values.insert(QStringLiteral("itemindex"), Value(int32_t(row)));
            fire(*self, QStringLiteral("OnClick"));
        });
        w = l;
    } else if (cls == u"TComboBox") {
        auto* b = new QComboBox(parentWidget);
        // A change of item stores both ItemIndex and the item's text before OnChange runs.
        QObject::connect(b, &QComboBox::currentIndexChanged, b, [this, self, b](int i) {
            if (b->property("twSetting").toBool()) return;
            self->values.insert(QStringLiteral("itemindex"), Value(int32_t(i)));
            self->values.insert(QStringLiteral("text"), Value(b->currentText()));
            fire(*self, QStringLiteral("OnChange"));
        });
        // Typing in an editable combo box updates Text and raises OnChange; the index is left
        // alone.
        QObject::connect(b, &QComboBox::editTextChanged, b, [this, self, b](const QString& t) {
            if (b->property("twSetting").toBool()) return;
            self->values.insert(QStringLiteral("text"), Value(t));
            fire(*self, QStringLiteral("OnChange"));
        });
        w = b;
    } else if (cls == u"TGroupBox" || cls == u"TRadioGroup") {
        w = new QGroupBox(parentWidget);
    } else if (cls == u"TPanel" || cls == u"TBevel" || cls == u"TScrollBox") {
        auto* f = new QFrame(parentWidget);
        if (cls == u"TPanel") {
            // A panel shows its caption in a centred child label. The label ignores the mouse, so
            // clicks reach the panel's own OnClick.
            auto* caption = new QLabel(f);
            caption->setObjectName(QStringLiteral("twCaption"));
            caption->setAlignment(Qt::AlignCenter);
            caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        w = f;
    } else if (cls == u"TStringGrid") {
        auto* t = new QTableWidget(parentWidget);
        // Editing stays off until Options contains goEditing. The headers are hidden because fixed
        // rows and columns serve as headings.
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->horizontalHeader()->hide();
        t->verticalHeader()->hide();
        QObject::connect(t, &QTableWidget::cellClicked, t, [this, self](int, int) { fire(*self, QStringLiteral("OnClick")); });
        // Moving to a cell asks OnSelectCell; a fixed cell or a refusal keeps the old one.
        QObject::connect(t, &QTableWidget::currentCellChanged, t, [this, self, t](int row, int col, int oldRow, int oldCol) {
            // Moves made from applyToWidget are ignored, and so is having no current cell (-1).
            if (t->property("twSetting").toBool() || row < 0 || col < 0) return;
            // A fixed cell is refused without asking OnSelectCell; any other cell starts out
            // selectable, and the handler may clear CanSelect.
            const bool fixed = col < self->get(QStringLiteral("fixedcols")).toInt() || row < self->get(QStringLiteral("fixedrows")).toInt();
            Value canSelect(!fixed);
            if (!fixed) fire(*self, QStringLiteral("OnSelectCell"), {Value(int32_t(col)), Value(int32_t(row)), Value::refTo(canSelect)});
            // On a refusal the old cell is restored under twSetting, so the signal this raises
            // returns at once.
            if (!canSelect.toBool() && oldRow >= 0 && oldCol >= 0) {
                t->setProperty("twSetting", true);
                t->setCurrentCell(oldRow, oldCol);
                t->setProperty("twSetting", false);
                return;
            }
            // A refused move with no old cell to go back to leaves Col and Row unchanged.
            if (!canSelect.toBool()) return;
            self->values.insert(QStringLiteral("col"), Value(int32_t(col)));
            self->values.insert(QStringLiteral("row"), Value(int32_t(row)));
        });
        QObject::connect(t, &QTableWidget::cellChanged, t, [this, self, t](int row, int col) {
            if (t->property("twSetting").toBool()) return;
            // Cells outside the stored grid size are ignored, so cells never has to grow here.
            if (size_t(col) >= self->cells.size() || size_t(row) >= self->cells[size_t(col)].size()) return;
            const QString text = t->item(row, col) ? t->item(row, col)->text() : QString();
            self->cells[size_t(col)][size_t(row)] = text;
            // The edited text is stored before OnSetEditText runs, and the same text is passed as
            // its third argument.
            fire(*self, QStringLiteral("OnSetEditText"), {Value(int32_t(col)), Value(int32_t(row)), Value(text)});
        });
        w = t;
    } else if (cls == u"TProgressBar") {
        w = new QProgressBar(parentWidget);
    } else if (cls == u"TPageControl") {
        auto* t = new QTabWidget(parentWidget);
        QObject::connect(t, &QTabWidget::currentChanged, t, [this, self](int i) {
            if (self->widget->property("twSetting").toBool()) return;
            // The tab index is used as an index into children, and the page found there becomes
            // ActivePage; an index out of range only raises OnChange.
            if (i >= 0 && size_t(i) < self->children.size()) {
                self->children[size_t(i)]->refs++;
                self->values.insert(QStringLiteral("activepage"), Value(self->children[size_t(i)]));
            }
            fire(*self, QStringLiteral("OnChange"));
        });
        w = t;
    } else if (cls == u"TTabSheet") {
        // The tab sheet is made without a parent, and addTab reparents it into the tab widget;
        // outside a QTabWidget it stays parentless.
        w = new QWidget;
        if (auto* tabs = qobject_cast<QTabWidget*>(parentWidget)) tabs->addTab(w, QString());
    } else if (cls == u"TSpinEdit") {
        auto* s = new QSpinBox(parentWidget);
        // Changes made from applyToWidget are skipped; a user's change stores Value and raises
        // OnChange.
        QObject::connect(s, &QSpinBox::valueChanged, s, [this, self, s](int v) {
            if (s->property("twSetting").toBool()) return;
            self->values.insert(QStringLiteral("value"), Value(int32_t(v)));
            fire(*self, QStringLiteral("OnChange"));
        });
        w = s;
    } else if (cls == u"TTrackBar") {
        auto* s = new QSlider(Qt::Horizontal, parentWidget);
        // Changes made from applyToWidget are skipped; a user's change stores Position and raises
        // OnChange.
        QObject::connect(s, &QSlider::valueChanged, s, [this, self, s](int v) {
            if (s->property("twSetting").toBool()) return;
            self->values.insert(QStringLiteral("position"), Value(int32_t(v)));
            fire(*self, QStringLiteral("OnChange"));
        });
        w = s;
    } else {
        // Any other visual class gets a plain widget that only places its children.
        w = new QWidget(parentWidget);
    }
    w->setObjectName(c.name);
    // The address stored here is what componentOf reads back in the event filter.
    w->setProperty(kComponentProperty, QVariant::fromValue(quintptr(&c)));
    // Every widget shares the one EventBridge.
    w->installEventFilter(&bridge());
    w->setMouseTracking(true);   // OnMouseMove without a button held
    c.widget = w;
    // Every stored value is pushed into the new widget. Since mMaking is above zero, geometry keys
    // don't lay out the parent yet.
    for (auto it = c.values.cbegin(); it != c.values.cend(); ++it) applyToWidget(c, it.key());
    // A grid's cells are not kept in values, so their text is applied separately.
    if (cls == u"TStringGrid") applyToWidget(c, QStringLiteral("__cells"));
    // Children are built after the parent has its own values, with the parent's widget as their Qt
    // parent.
    for (RunComponent* child : c.children) makeWidget(*child, w);
    // ActivePage is applied again now that the pages have widgets; before step 617, page->widget
    // was still null.
    if (cls == u"TPageControl") applyToWidget(c, QStringLiteral("activepage"));
    // Containers place their aligned and anchored children once all of them exist.
    if (c.info.container) layoutChildren(c);
    // Tab order: the children by TabOrder, as the form lists them otherwise.
    std::vector<RunComponent*> order;
    for (RunComponent* child : c.children)
        if (child->widget && child->widget->focusPolicy() != Qt::NoFocus) order.push_back(child);
    // A negative TabOrder sorts last, and the stable sort keeps creation order among equal values,
    // so orders 2, -1, 0 give the chain 0, 2, -1.
    std::stable_sort(order.begin(), order.end(), [](RunComponent* a, RunComponent* b) {
        const int ta = a->get(QStringLiteral("taborder")).toInt(), tb = b->get(QStringLiteral("taborder")).toInt();
        return (ta < 0 ? INT32_MAX : ta) < (tb < 0 ? INT32_MAX : tb);
    });
    // Consecutive pairs are chained; only children that accept focus take part.
    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1]->widget, order[i]->widget);
    // Forms appear through show or showModal, and tab sheets through their tab widget.
    if (!c.isForm && c.get(QStringLiteral("visible")).toBool() && !(cls == u"TTabSheet")) w->show();
}

// Pushes one stored property [key] of c into its widget or timer. twSetting is raised around the
// changes so the widget's own signal handlers neither write the value back nor fire events.
void FormRuntime::applyToWidget(RunComponent& c, const QString& key)
{
    const QString& cls = c.info.name;
    if (cls == u"TTimer") {
        if (!c.timer) return;
        const int interval = c.get(QStringLiteral("interval")).toInt();
        // The timer runs only while Enabled is true, Interval is above zero, an OnTimer handler is
        // bound, a run is going, no halt is pending and the component isn't freed. Every key
        // re-evaluates this.
        const bool on = c.get(QStringLiteral("enabled")).toBool() && interval > 0 && !c.handlers.value(QStringLiteral("ontimer")).isEmpty()
                        && mRunning && !mHalting && !c.freed;
        if (on) {
            // The timer restarts only when it is stopped or its interval changed, so writing
            // Enabled := True again doesn't reset a running count.
            if (!c.timer->isActive() || c.timer->interval() != interval) c.timer->start(interval);
        } else {
            c.timer->stop();
        }
        return;
    }
    QWidget* w = c.widget;
    // Before the form is shown there is no widget. Values stay in the object and are applied when
    // makeWidget builds it.
    if (!w) return;
    const Value v = c.get(key);
    w->setProperty("twSetting", true);
    auto geometry = [&] {
        if (c.isForm) {
            const int cw = c.get(QStringLiteral("clientwidth")).toInt(), ch = c.get(QStringLiteral("clientheight")).toInt();
            const int ww = c.get(QStringLiteral("width")).toInt(), wh = c.get(QStringLiteral("height")).toInt();
            // ClientWidth wins over Width, and 400 by 300 is the last resort; ClientWidth 0 with
            // Width 500 gives a width of 500.
            w->resize(cw > 0 ? cw : ww > 0 ? ww : 400, ch > 0 ? ch : wh > 0 ? wh : 300);
            const int pos = c.get(QStringLiteral("position")).toInt();
            if (pos == 4 || pos == 5 || pos == 6 || pos == 7) {   // the centred positions
                if (QScreen* s = QGuiApplication::primaryScreen())
                    w->move(s->availableGeometry().center() - QPoint(w->width() / 2, w->height() / 2));
            } else {
                w->move(c.get(QStringLiteral("left")).toInt(), c.get(QStringLiteral("top")).toInt());
            }
        } else if (cls == u"TLabel" && c.get(QStringLiteral("autosize")).toBool() && !c.get(QStringLiteral("wordwrap")).toBool()) {
            // An auto-sized label is as large as its text.
            const QSize hint = w->sizeHint();
            // The label's size hint is written back to Width and Height, so the script reads the
            // size the label actually has.
            c.values.insert(QStringLiteral("width"), Value(int32_t(hint.width())));
            c.values.insert(QStringLiteral("height"), Value(int32_t(hint.height())));
            w->setGeometry(c.get(QStringLiteral("left")).toInt(), c.get(QStringLiteral("top")).toInt(), hint.width(), hint.height());
        } else if (cls != u"TTabSheet") {
            w->setGeometry(c.get(QStringLiteral("left")).toInt(), c.get(QStringLiteral("top")).toInt(),
                           std::max(0, c.get(QStringLiteral("width")).toInt()), std::max(0, c.get(QStringLiteral("height")).toInt()));
            // A panel's caption label covers the whole panel.
            if (auto* caption = w->findChild<QLabel*>(QStringLiteral("twCaption"), Qt::FindDirectChildrenOnly))
                caption->setGeometry(w->rect());
        }
        // A control placed by the script keeps its new distances to the parent's
        // right and bottom edges; an aligned one is placed by its parent again.
        c.gapsKnown = false;
        // gapsKnown is cleared so the parent's layout records the new gaps instead of moving the
        // control back. The parent is laid out only outside widget building.
        if (!c.isForm && c.parent && c.parent->widget && mMaking == 0) layoutChildren(*c.parent);
    };
    if (key == u"left" || key == u"top" || key == u"width" || key == u"height" || key == u"clientwidth"
        || key == u"clientheight" || (key == u"position" && c.isForm)) {
        geometry();
    } else if (key == u"caption") {
        const QString t = v.toString();
        if (c.isForm) w->setWindowTitle(t);
        else if (auto* l = qobject_cast<QLabel*>(w)) {
            l->setText(t);
            // Re-running the geometry lets an auto-sized label fit its new caption.
            geometry();
        }
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(QString(t).replace(u'&', QStringLiteral("&")));
        else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(t);
        else if (auto* cap = w->findChild<QLabel*>(QStringLiteral("twCaption"), Qt::FindDirectChildrenOnly)) cap->setText(t);
        else if (cls == u"TTabSheet")
            if (auto* tabs = qobject_cast<QTabWidget*>(c.parent ? c.parent->widget.data() : nullptr))
                tabs->setTabText(tabs->indexOf(w), t);
    } else if (key == u"text") {
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // setText would move the cursor and clear the undo history, so an unchanged text is
            // left alone.
            if (e->text() != v.toString()) e->setText(v.toString());
        } else if (auto* b = qobject_cast<QComboBox*>(w)) {
            if (b->isEditable()) b->setEditText(v.toString());
            else b->setCurrentIndex(b->findText(v.toString()));
        }
    } else if (key == u"lines") {
        auto* m = qobject_cast<QPlainTextEdit*>(w);
        if (m) {
            // Lines are joined with line feeds, and the memo is rewritten only when the text
            // differs.
            const QString t = itemsOf(c, "lines").join(u'\n');
            if (m->toPlainText() != t) m->setPlainText(t);
        }
    } else if (key == u"items") {
        const QStringList items = itemsOf(c, "items");
        if (auto* l = qobject_cast<QListWidget*>(w)) {
            // The list is rebuilt from Items, and ItemIndex is reselected afterwards.
            l->clear();
            l->addItems(items);
            l->setCurrentRow(c.get(QStringLiteral("itemindex")).toInt());
        } else if (auto* b = qobject_cast<QComboBox*>(w)) {
            // Text is read before clear and addItems, which change the edit text, and is restored
            // afterwards.
            const QString text = c.get(QStringLiteral("text")).toString();
            b->clear();
            b->addItems(items);
            b->setCurrentIndex(c.get(QStringLiteral("itemindex")).toInt());
            if (b->isEditable()) b->setEditText(text);
        } else if (cls == u"TRadioGroup") {
            // A radio group is rebuilt from scratch: its old buttons and layout are deleted, then
            // one button per item is made, checked when its index equals ItemIndex.
            for (QRadioButton* r : w->findChildren<QRadioButton*>()) delete r;
            delete w->layout();
            auto* lay = new QVBoxLayout(w);
            for (int i = 0; i < items.size(); ++i) {
                auto* r = new QRadioButton(items[i], w);
                r->setChecked(i == c.get(QStringLiteral("itemindex")).toInt());
                RunComponent* self = &c;
                // clicked is emitted only for the user, so checking buttons from ItemIndex raises
                // no OnClick.
                QObject::connect(r, &QRadioButton::clicked, r, [this, self, i] {
                    self->values.insert(QStringLiteral("itemindex"), Value(int32_t(i)));
                    fire(*self, QStringLiteral("OnClick"));
                });
                lay->addWidget(r);
            }
        }
    } else if (key == u"itemindex") {
        const int i = v.toInt();
        if (auto* l = qobject_cast<QListWidget*>(w)) l->setCurrentRow(i);
        else if (auto* b = qobject_cast<QComboBox*>(w)) {
            b->setCurrentIndex(i);
            // Text follows the chosen item; an index of -1 keeps the text as it was.
            c.values.insert(QStringLiteral("text"), Value(i >= 0 ? b->itemText(i) : c.get(QStringLiteral("text")).toString()));
        } else if (cls == u"TRadioGroup") {
            const auto buttons = w->findChildren<QRadioButton*>();
            // Exactly the button at index i is checked; an index out of range checks none.
            for (qsizetype k = 0; k < buttons.size(); ++k) buttons[k]->setChecked(k == i);
        }
    } else if (key == u"checked") {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setChecked(v.toBool());
    } else if (key == u"enabled") {
        w->setEnabled(v.toBool());
    } else if (key == u"align" || key == u"anchors") {
        // A change of Align or Anchors drops the recorded gaps, and the parent lays its children
        // out again.
        c.gapsKnown = false;
        if (c.parent && c.parent->widget && mMaking == 0) layoutChildren(*c.parent);
    } else if (key == u"visible") {
        // Forms are shown through show and close, and tab sheets through their tab widget.
        if (!c.isForm && cls != u"TTabSheet") w->setVisible(v.toBool());
        // Only an aligned control changes its siblings' space, so only it lays out the parent
        // again.
        if (!c.isForm && c.parent && c.parent->widget && mMaking == 0 && c.get(QStringLiteral("align")).toInt() != 0)
            layoutChildren(*c.parent);
    } else if (key == u"hint") {
        w->setToolTip(v.toString());
    } else if (key == u"readonly") {
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(v.toBool());
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setReadOnly(v.toBool());
    } else if (key == u"maxlength") {
        // A MaxLength of 0 or less gives 32767.
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setMaxLength(v.toInt() > 0 ? v.toInt() : 32767);
    } else if (key == u"passwordchar") {
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            const QString p = v.toString();
            // Any PasswordChar other than empty or #0 turns on Qt's password echo, which uses the
            // platform's mask character rather than the given one.
            e->setEchoMode(p.isEmpty() || p[0] == QChar(0) ? QLineEdit::Normal : QLineEdit::Password);
        }
    } else if (key == u"style" && cls == u"TComboBox") {
        // A Style of 2 gives a fixed list; every other value makes the box editable.
        if (auto* b = qobject_cast<QComboBox*>(w)) b->setEditable(v.toInt() != 2);   // csDropDownList
    } else if (key == u"wordwrap") {
        if (auto* l = qobject_cast<QLabel*>(w)) l->setWordWrap(v.toBool());
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            m->setLineWrapMode(v.toBool() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    } else if (key == u"min" || key == u"max" || key == u"position" || key == u"value" || key == u"minvalue" || key == u"maxvalue") {
        if (auto* p = qobject_cast<QProgressBar*>(w)) {
            p->setRange(c.get(QStringLiteral("min")).toInt(), c.get(QStringLiteral("max")).toInt());
            p->setValue(c.get(QStringLiteral("position")).toInt());
        } else if (auto* s = qobject_cast<QSlider*>(w)) {
            s->setRange(c.get(QStringLiteral("min")).toInt(), c.get(QStringLiteral("max")).toInt());
            s->setValue(c.get(QStringLiteral("position")).toInt());
        } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
            const int lo = c.get(QStringLiteral("minvalue")).toInt(), hi = c.get(QStringLiteral("maxvalue")).toInt();
            // When MinValue isn't below MaxValue the full int range is used, so 0 and 0 mean no
            // limit.
            s->setRange(lo < hi ? lo : INT32_MIN, lo < hi ? hi : INT32_MAX);
            s->setValue(c.get(QStringLiteral("value")).toInt());
        }
    } else if (key == u"colcount" || key == u"rowcount") {
        // Resizing keeps the text of cells that remain; new cells start as empty strings.
        const size_t cols = size_t(std::max(0, c.get(QStringLiteral("colcount")).toInt()));
        const size_t rows = size_t(std::max(0, c.get(QStringLiteral("rowcount")).toInt()));
        c.cells.resize(cols);
        for (auto& col : c.cells) col.resize(rows);
        if (auto* t = qobject_cast<QTableWidget*>(w)) {
            t->setColumnCount(int(cols));
            t->setRowCount(int(rows));
            applyToWidget(c, QStringLiteral("__cells"));
        }
    } else if (key == u"__cells" || key.startsWith(QLatin1String("__cell:"))) {
        if (auto* t = qobject_cast<QTableWidget*>(w)) {
            const int fixedCols = c.get(QStringLiteral("fixedcols")).toInt(), fixedRows = c.get(QStringLiteral("fixedrows")).toInt();
            auto put = [&](int col, int row) {
                auto* item = t->item(row, col);
                if (!item) {
                    item = new QTableWidgetItem;
                    t->setItem(row, col, item);
                }
                item->setText(c.cells[size_t(col)][size_t(row)]);
                // Fixed cells are headings: not chosen, not edited.
                const bool fixed = col < fixedCols || row < fixedRows;
                // Fixed cells take the button colour and can be neither selected nor edited.
                item->setBackground(fixed ? t->palette().button() : QBrush());
                item->setFlags(fixed ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            };
            if (key == u"__cells") {
                t->setColumnCount(int(c.cells.size()));
                t->setRowCount(c.cells.empty() ? 0 : int(c.cells[0].size()));
                for (size_t col = 0; col < c.cells.size(); ++col)
                    for (size_t row = 0; row < c.cells[col].size(); ++row) put(int(col), int(row));
                // DefaultColWidth and DefaultRowHeight are reapplied on every full redraw.
                for (int col = 0; col < t->columnCount(); ++col) t->setColumnWidth(col, c.get(QStringLiteral("defaultcolwidth")).toInt());
                for (int row = 0; row < t->rowCount(); ++row) t->setRowHeight(row, c.get(QStringLiteral("defaultrowheight")).toInt());
            } else {
                const QStringList parts = key.split(u':');
                put(parts[1].toInt(), parts[2].toInt());
            }
        }
    } else if (key == u"options" && cls == u"TStringGrid") {
        if (auto* t = qobject_cast<QTableWidget*>(w)) {
            // The ordinals of these options within the Options set.
            constexpr int goEditing = 10, goRowSelect = 12, goAlwaysShowEditor = 13;
            QAbstractItemView::EditTriggers on = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                 | QAbstractItemView::AnyKeyPressed;
            // goAlwaysShowEditor also starts editing when a cell becomes current or is clicked
            // again; without goEditing nothing is editable.
            if (setHas(v, goAlwaysShowEditor)) on |= QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked;
            t->setEditTriggers(setHas(v, goEditing) ? on : QAbstractItemView::NoEditTriggers);
            t->setSelectionBehavior(setHas(v, goRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
        }
    } else if ((key == u"fixedcols" || key == u"fixedrows") && cls == u"TStringGrid") {
        applyToWidget(c, QStringLiteral("__cells"));
    } else if ((key == u"col" || key == u"row") && cls == u"TStringGrid") {
        auto at = [&c](const char* k, const char* fixed) {
            const QString key = QString::fromLatin1(k);
            // A Col or Row that was never stored falls back to the first non-fixed index, so
            // FixedRows 1 with no Row gives row 1.
            return c.values.contains(key) ? c.get(key).toInt() : c.get(QString::fromLatin1(fixed)).toInt();
        };
        if (auto* t = qobject_cast<QTableWidget*>(w)) t->setCurrentCell(at("row", "fixedrows"), at("col", "fixedcols"));
    } else if (key == u"activepage") {
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            if (v.isObject() && v.rawObject()) {
                auto* page = static_cast<RunComponent*>(v.rawObject());
                // A page whose widget isn't made yet is skipped; makeWidget applies ActivePage
                // again once the pages exist.
                if (page->widget) tabs->setCurrentWidget(page->widget);
            }
        }
    } else if (key == u"color") {
        // Colours that colorOf rejects leave the palette as it is.
        if (auto col = colorOf(v.toInt())) {
            QPalette p = w->palette();
            // Text-entry controls colour their field (Base); every other control colours its
            // background (Window), which autofill then paints.
            p.setColor(cls == u"TEdit" || cls == u"TMemo" || cls == u"TListBox" || cls == u"TComboBox" || cls == u"TStringGrid"
                           ? QPalette::Base
                           : QPalette::Window,
                       *col);
            w->setPalette(p);
            w->setAutoFillBackground(true);
        }
    } else if (key.startsWith(QLatin1String("font."))) {
        QFont f = w->font();
        const QString name = c.get(QStringLiteral("font.name")).toString();
        // Any font key reapplies every font value. Tahoma and size 8 leave Qt's default family and
        // size in place.
        if (!name.isEmpty() && name != u"Tahoma") f.setFamily(name);
        const int size = c.get(QStringLiteral("font.size")).toInt();
        if (size > 0 && size != 8) f.setPointSize(size);
        const Value style = c.get(QStringLiteral("font.style"));
        // The style ordinals are 0 bold, 1 italic, 2 underline and 3 strike-out.
        f.setBold(setHas(style, 0));
        f.setItalic(setHas(style, 1));
        f.setUnderline(setHas(style, 2));
        f.setStrikeOut(setHas(style, 3));
        w->setFont(f);
        if (cls == u"TLabel") geometry();
        if (auto col = colorOf(c.get(QStringLiteral("font.color")).toInt())) {
            QPalette p = w->palette();
            p.setColor(QPalette::WindowText, *col);
            p.setColor(QPalette::Text, *col);
            p.setColor(QPalette::ButtonText, *col);
            w->setPalette(p);
        }
    } else if (key == u"borderstyle" && c.isForm) {
        const int bs = v.toInt();
        // A value of 0 drops the frame, 3 gives a dialog with title and close button only, 4 and 5
        // give a tool window, and any other value a normal window.
        Qt::WindowFlags flags = Qt::Window;
        if (bs == 0) flags |= Qt::FramelessWindowHint;
        else if (bs == 3) flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        else if (bs == 4 || bs == 5) flags = Qt::Tool;
        const bool shown = w->isVisible();
        w->setWindowFlags(flags);
        // setWindowFlags hides a shown window, so it is shown again.
        if (shown) w->show();
    } else if (key == u"alignment" && cls == u"TLabel") {
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setAlignment(v.toInt() == 1 ? Qt::AlignRight : v.toInt() == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
    }
    // Lowered again so later user changes write back and fire events.
    w->setProperty("twSetting", false);
}

// {===== Align and Anchors

namespace {

// The ordinals of Align and of the members of the Anchors set, as the components store them.
enum Align { alNone = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4, alClient = 5 };
enum Anchor { akLeft = 0, akTop = 1, akRight = 2, akBottom = 3 };

// The part of [c]'s widget that aligned children fill: a group box's caption
// stays clear.
QRect clientArea(const RunComponent& c)
{
    QRect r = c.widget->rect();
    // In a group box, the area starts one line of its font height down, below the title.
    if (qobject_cast<QGroupBox*>(c.widget.data())) r.setTop(std::max(r.top(), c.widget->fontMetrics().height()));
    return r;
}

} // namespace

void FormRuntime::layoutChildren(RunComponent& p)
{
    QWidget* pw = p.widget;
    // A page control's tabs are placed by the QTabWidget itself, so nothing is laid out for it.
    if (!pw || p.info.name == u"TPageControl") return;
    const QRect area = clientArea(p);
    // What the aligned children leave: x, y, width, height.
    int x = area.x(), y = area.y(), w = area.width(), h = area.height();
    // Writes the place into values directly, without applyToWidget, so no change events or nested
    // layouts follow. The widget is moved only when its geometry differs.
    auto place = [](RunComponent& c, int l, int t, int cw, int ch) {
        cw = std::max(0, cw), ch = std::max(0, ch);
        c.values.insert(QStringLiteral("left"), Value(int32_t(l)));
        c.values.insert(QStringLiteral("top"), Value(int32_t(t)));
        c.values.insert(QStringLiteral("width"), Value(int32_t(cw)));
        c.values.insert(QStringLiteral("height"), Value(int32_t(ch)));
        if (c.widget && c.widget->geometry() != QRect(l, t, cw, ch)) c.widget->setGeometry(l, t, cw, ch);
    };
    auto num = [](RunComponent* c, const char* key) { return c->get(QString::fromLatin1(key)).toInt(); };
    // Top first, then bottom, left, right, and what is left to the client ones; in
    // each group the one nearest its edge first.
    for (int align : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<RunComponent*> group;
        for (RunComponent* c : p.children)
            if (c->info.visual && num(c, "align") == align && c->get(QStringLiteral("visible")).toBool()) group.push_back(c);
        // Top children sort by Top, bottom ones by their bottom edge descending, left ones by Left
        // and right ones by their right edge descending; ties keep creation order.
        std::stable_sort(group.begin(), group.end(), [&](RunComponent* a, RunComponent* b) {
            switch (align) {
            case alTop: return num(a, "top") < num(b, "top");
            case alBottom: return num(a, "top") + num(a, "height") > num(b, "top") + num(b, "height");
            case alLeft: return num(a, "left") < num(b, "left");
            case alRight: return num(a, "left") + num(a, "width") > num(b, "left") + num(b, "width");
            default: return false;
            }
        });
        for (RunComponent* c : group) {
            // Sizes are capped by what remains. In a 300-high area, two top children of height 200
            // get 200 and 100, and a client child then gets height 0.
            const int cw = std::min(num(c, "width"), w), ch = std::min(num(c, "height"), h);
            switch (align) {
            case alTop: place(*c, x, y, w, ch); y += ch, h -= ch; break;
            case alBottom: place(*c, x, y + h - ch, w, ch); h -= ch; break;
            case alLeft: place(*c, x, y, cw, h); x += cw, w -= cw; break;
            case alRight: place(*c, x + w - cw, y, cw, h); w -= cw; break;
            default: place(*c, x, y, w, h); break;
            }
        }
    }
    // Anchored controls keep their distances to the edges they are anchored to: to
    // both sides they stretch, to the right or bottom only they move.
    const int pwid = area.x() + area.width(), phei = area.y() + area.height();
    for (RunComponent* c : p.children) {
        if (!c->info.visual || num(c, "align") != alNone || c->info.name == u"TTabSheet") continue;
        const Value anchors = c->get(QStringLiteral("anchors"));
        const bool l = setHas(anchors, akLeft), t = setHas(anchors, akTop);
        const bool r = setHas(anchors, akRight), b = setHas(anchors, akBottom);
        int left = num(c, "left"), top = num(c, "top"), cw = num(c, "width"), ch = num(c, "height");
        // The first pass after a control was placed only records its gaps and leaves it where it
        // is.
        if (!c->gapsKnown) {
            c->gapRight = pwid - (left + cw);
            c->gapBottom = phei - (top + ch);
            c->gapsKnown = true;
            continue;
        }
        // Controls anchored only left or top keep their place.
        if (!r && !b) continue;
        // Anchored both sides, the control stretches: a right edge of 400, gapRight 20 and Left 10
        // give width 370. Anchored right only, it moves instead.
        if (r && l) cw = pwid - c->gapRight - left;
        else if (r) left = pwid - c->gapRight - cw;
        if (b && t) ch = phei - c->gapBottom - top;
        else if (b) top = phei - c->gapBottom - ch;
        place(*c, left, top, cw, ch);
    }
}

void FormRuntime::widgetResized(RunComponent& c)
{
    QWidget* w = c.widget;
    // A resize caused by applyToWidget (twSetting) isn't written back; it only lays out the
    // children again.
    if (!w || w->property("twSetting").toBool()) {
        if (w && c.info.container) layoutChildren(c);
        return;
    }
    if (c.isForm) {
        // The user resized the window: the form's size follows, then its controls.
        const int cw = w->width(), ch = w->height();
        // A resize by the user writes the window size to both the client and the outer values.
        for (const char* k : {"clientwidth", "width"}) c.values.insert(QString::fromLatin1(k), Value(int32_t(cw)));
        for (const char* k : {"clientheight", "height"}) c.values.insert(QString::fromLatin1(k), Value(int32_t(ch)));
    }
    if (c.info.container) layoutChildren(c);
    // OnResize runs only for a form whose window is shown.
    if (c.isForm && w->isVisible()) fire(c, QStringLiteral("OnResize"));
}

} // namespace tw::forms
