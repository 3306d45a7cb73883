#include "forms/componentcatalog.h"

#include "forms/formdesign.h"
#include "forms/sfmformat.h"

#include <QHash>
#include <cstdlib>
#include <cstdio>

namespace tw::forms {

namespace {

// {===== Domains: the names of enumerations, sets and named constants

struct Domain {
    const char* name;
    QList<DomainName> names;
};

// An enumeration or set whose names take the ordinals 0, 1, 2...
QList<DomainName> ordinals(std::initializer_list<const char*> names)
{
    QList<DomainName> out;
    qint64 i = 0;
    for (const char* n : names) out.append({QString::fromLatin1(n), i++});
    return out;
}

// System colors are the negative numbers 0xFF000000 + the system color index.
constexpr qint64 sysColor(int index) { return qint64(int32_t(0xFF000000u | uint32_t(index))); }

const QList<Domain>& domains()
{
    static const QList<Domain> all = {
        {"TAlign", ordinals({"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"})},
        {"TAnchors", ordinals({"akLeft", "akTop", "akRight", "akBottom"})},
        {"TAlignment", ordinals({"taLeftJustify", "taRightJustify", "taCenter"})},
        {"TFontStyles", ordinals({"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"})},
        {"TFontCharset", {{"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"SYMBOL_CHARSET", 2},
                          {"EASTEUROPE_CHARSET", 238}, {"RUSSIAN_CHARSET", 204}, {"OEM_CHARSET", 255}}},
        {"TModalResult", {{"mrNone", 0}, {"mrOk", 1}, {"mrCancel", 2}, {"mrAbort", 3}, {"mrRetry", 4},
                          {"mrIgnore", 5}, {"mrYes", 6}, {"mrNo", 7}, {"mrAll", 8}, {"mrNoToAll", 9},
                          {"mrYesToAll", 10}, {"mrClose", 11}}},
        {"TFormBorderStyle", ordinals({"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow",
                                       "bsSizeToolWin"})},
        {"TBorderStyle", ordinals({"bsNone", "bsSingle"})},
        {"TBorderIcons", ordinals({"biSystemMenu", "biMinimize", "biMaximize", "biHelp"})},
        {"TPosition", ordinals({"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                                "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"})},
        {"TFormStyle", {{"fsNormal", 0}, {"fsStayOnTop", 3}}},
        {"TWindowState", ordinals({"wsNormal", "wsMinimized", "wsMaximized"})},
        {"TScrollStyle", ordinals({"ssNone", "ssHorizontal", "ssVertical", "ssBoth"})},
        {"TComboBoxStyle", ordinals({"csDropDown", "csSimple", "csDropDownList"})},
        {"TCheckBoxState", ordinals({"cbUnchecked", "cbChecked", "cbGrayed"})},
        {"TEditCharCase", ordinals({"ecNormal", "ecUpperCase", "ecLowerCase"})},
        {"TBevelCut", ordinals({"bvNone", "bvLowered", "bvRaised", "bvSpace"})},
        {"TBevelShape", ordinals({"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine",
                                  "bsRightLine", "bsSpacer"})},
        {"TBevelStyle", ordinals({"bsLowered", "bsRaised"})},
        {"TGridOptions", ordinals({"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine",
                                   "goRangeSelect", "goDrawFocusSelected", "goRowSizing", "goColSizing",
                                   "goRowMoving", "goColMoving", "goEditing", "goTabs", "goRowSelect",
                                   "goAlwaysShowEditor", "goThumbTracking"})},
        {"TProgressBarOrientation", ordinals({"pbHorizontal", "pbVertical"})},
        {"TTrackBarOrientation", ordinals({"trHorizontal", "trVertical"})},
        {"TTabPosition", ordinals({"tpTop", "tpBottom", "tpLeft", "tpRight"})},
        {"TOpenOptions", ordinals({"ofReadOnly", "ofOverwritePrompt", "ofHideReadOnly", "ofNoChangeDir",
                                   "ofShowHelp", "ofNoValidate", "ofAllowMultiSelect", "ofExtensionDifferent",
                                   "ofPathMustExist", "ofFileMustExist", "ofCreatePrompt", "ofShareAware",
                                   "ofNoReadOnlyReturn", "ofNoTestFileCreate", "ofNoNetworkButton",
                                   "ofNoLongNames", "ofOldStyleDialog", "ofNoDereferenceLinks",
                                   "ofEnableIncludeNotify", "ofEnableSizing", "ofDontAddToRecent",
                                   "ofForceShowHidden"})},
        // Colors are $00BBGGRR; the system colors follow the desktop's palette.
        {"TColor", {{"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000},
                    {"clOlive", 0x008080}, {"clNavy", 0x800000}, {"clPurple", 0x800080},
                    {"clTeal", 0x808000}, {"clGray", 0x808080}, {"clSilver", 0xC0C0C0},
                    {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
                    {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},
                    {"clWhite", 0xFFFFFF}, {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
                    {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
                    {"clScrollBar", sysColor(0)}, {"clBackground", sysColor(1)},
                    {"clActiveCaption", sysColor(2)}, {"clInactiveCaption", sysColor(3)},
                    {"clMenu", sysColor(4)}, {"clWindow", sysColor(5)}, {"clWindowFrame", sysColor(6)},
                    {"clMenuText", sysColor(7)}, {"clWindowText", sysColor(8)},
                    {"clCaptionText", sysColor(9)}, {"clActiveBorder", sysColor(10)},
                    {"clInactiveBorder", sysColor(11)}, {"clAppWorkSpace", sysColor(12)},
                    {"clHighlight", sysColor(13)}, {"clHighlightText", sysColor(14)},
                    {"clBtnFace", sysColor(15)}, {"clBtnShadow", sysColor(16)},
                    {"clGrayText", sysColor(17)}, {"clBtnText", sysColor(18)},
                    {"clInactiveCaptionText", sysColor(19)}, {"clBtnHighlight", sysColor(20)},
                    {"cl3DDkShadow", sysColor(21)}, {"cl3DLight", sysColor(22)},
                    {"clInfoText", sysColor(23)}, {"clInfoBk", sysColor(24)},
                    {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000}}},
    };
    return all;
}

const Domain* findDomain(QStringView name)
{
    for (const Domain& d : domains())
        if (name.compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

// {===== Property and event lists

using P = PropertyType;

PropertyInfo prop(const char* name, P type, const char* def, const char* domain = "")
{
    PropertyInfo p;
    p.name = QString::fromLatin1(name);
    p.type = type;
    p.domain = QString::fromLatin1(domain);
    p.defaultText = QString::fromLatin1(def);
    return p;
}

// Replaces the default of [name] in [list].
void setDefault(QList<PropertyInfo>& list, const char* name, const char* def)
{
    for (PropertyInfo& p : list)
        if (p.name == QLatin1String(name)) { p.defaultText = QString::fromLatin1(def); return; }
    std::fprintf(stderr, "component catalog: no property %s to give a default\n", name);
    std::abort();
}

QList<PropertyInfo> fontProps()
{
    return {prop("Font.Charset", P::Integer, "DEFAULT_CHARSET", "TFontCharset"),
            prop("Font.Color", P::Color, "clWindowText", "TColor"),
            prop("Font.Height", P::Integer, "0"),
            prop("Font.Name", P::String, "'Tahoma'"),
            prop("Font.Size", P::Integer, "8"),
            prop("Font.Style", P::Set, "[]", "TFontStyles")};
}

// What every control has: position, size, visibility, colour, font, hint, tag.
QList<PropertyInfo> controlProps(bool windowed)
{
    QList<PropertyInfo> l = {prop("Left", P::Integer, "0"), prop("Top", P::Integer, "0"),
                             prop("Width", P::Integer, "0"), prop("Height", P::Integer, "0"),
                             prop("Align", P::Enum, "alNone", "TAlign"),
                             prop("Anchors", P::Set, "[akLeft, akTop]", "TAnchors"),
                             prop("Color", P::Color, "clBtnFace", "TColor")};
    l += fontProps();
    l += {prop("Enabled", P::Boolean, "True"), prop("Hint", P::String, "''"),
          prop("ParentColor", P::Boolean, "False"), prop("ParentFont", P::Boolean, "True"),
          prop("ShowHint", P::Boolean, "False")};
    if (windowed) l += {prop("TabOrder", P::Integer, "-1"), prop("TabStop", P::Boolean, "True")};
    l += {prop("Tag", P::Integer, "0"), prop("Visible", P::Boolean, "True")};
    return l;
}

EventInfo ev(const char* name, QList<EventParam> params = {})
{
    return EventInfo{QString::fromLatin1(name), std::move(params)};
}
EventInfo keyPress() { return ev("OnKeyPress", {{"Key", "Char", true}}); }
EventInfo keyDown(const char* name) { return ev(name, {{"Key", "Word", true}, {"Shift", "TShiftState", false}}); }

// The mouse's events: a button pressed or let go, the pointer moved; X and Y in
// the control's own pixels.
QList<EventInfo> mouseEvents()
{
    const EventParam shift{"Shift", "TShiftState", false}, x{"X", "Integer", false}, y{"Y", "Integer", false};
    const EventParam button{"Button", "TMouseButton", false};
    return {ev("OnMouseDown", {button, shift, x, y}), ev("OnMouseMove", {shift, x, y}), ev("OnMouseUp", {button, shift, x, y})};
}

// The events of a control that takes the keyboard focus.
QList<EventInfo> windowedEvents(std::initializer_list<const char*> extra = {})
{
    QList<EventInfo> l = {ev("OnClick"), ev("OnDblClick")};
    for (const char* e : extra) l.append(ev(e));
    l += {ev("OnEnter"), ev("OnExit"), keyDown("OnKeyDown"), keyPress(), keyDown("OnKeyUp")};
    l += mouseEvents();
    return l;
}

ClassInfo cls(const char* name, const char* summary, int w, int h, QList<PropertyInfo> props,
              QList<EventInfo> events)
{
    ClassInfo c;
    c.name = QString::fromLatin1(name);
    c.summary = QString::fromLatin1(summary);
    c.defaultWidth = w;
    c.defaultHeight = h;
    c.properties = std::move(props);
    c.events = std::move(events);
    return c;
}

QList<ClassInfo> buildClasses()
{
    QList<ClassInfo> out;

    {   // The form: its design size is its client area.
        QList<PropertyInfo> p = {prop("Left", P::Integer, "0"), prop("Top", P::Integer, "0"),
                                 prop("Width", P::Integer, "0"), prop("Height", P::Integer, "0"),
                                 prop("ClientWidth", P::Integer, "0"), prop("ClientHeight", P::Integer, "0"),
                                 prop("BorderIcons", P::Set, "[biSystemMenu, biMinimize, biMaximize]",
                                      "TBorderIcons"),
                                 prop("BorderStyle", P::Enum, "bsSizeable", "TFormBorderStyle"),
                                 prop("Caption", P::String, "''"), prop("Color", P::Color, "clBtnFace", "TColor")};
        p += fontProps();
        p += {prop("Enabled", P::Boolean, "True"), prop("FormStyle", P::Enum, "fsNormal", "TFormStyle"),
              prop("Hint", P::String, "''"), prop("KeyPreview", P::Boolean, "False"),
              prop("OldCreateOrder", P::Boolean, "False"), prop("PixelsPerInch", P::Integer, "96"),
              prop("Position", P::Enum, "poDesigned", "TPosition"), prop("ShowHint", P::Boolean, "False"),
              prop("Tag", P::Integer, "0"), prop("TextHeight", P::Integer, "13"),
              prop("Visible", P::Boolean, "False"), prop("WindowState", P::Enum, "wsNormal", "TWindowState")};
        ClassInfo c = cls("TForm", "A form", 400, 300, p,
                          {ev("OnActivate"), ev("OnClick"), ev("OnClose", {{"Action", "TCloseAction", true}}),
                           ev("OnCloseQuery", {{"CanClose", "Boolean", true}}), ev("OnCreate"),
                           ev("OnDblClick"), ev("OnDeactivate"), ev("OnDestroy"), ev("OnHide"),
                           keyDown("OnKeyDown"), keyPress(), keyDown("OnKeyUp"), mouseEvents()[0], mouseEvents()[1],
                           mouseEvents()[2], ev("OnResize"), ev("OnShow")});
        c.container = true;
        out.append(c);
    }
    {
        QList<PropertyInfo> p = controlProps(false);
        p += {prop("Alignment", P::Enum, "taLeftJustify", "TAlignment"), prop("AutoSize", P::Boolean, "True"),
              prop("Caption", P::String, "''"), prop("FocusControl", P::Component, "''"),
              prop("Transparent", P::Boolean, "False"), prop("WordWrap", P::Boolean, "False")};
        setDefault(p, "ParentColor", "True");
        out.append(cls("TLabel", "A line of text", 65, 13, p, QList<EventInfo>{ev("OnClick"), ev("OnDblClick")} + mouseEvents()));
    }
    {
        QList<PropertyInfo> p = controlProps(true);
        p += {prop("AutoSelect", P::Boolean, "True"), prop("BorderStyle", P::Enum, "bsSingle", "TBorderStyle"),
              prop("CharCase", P::Enum, "ecNormal", "TEditCharCase"), prop("MaxLength", P::Integer, "0"),
              prop("PasswordChar", P::Char, "#0"), prop("ReadOnly", P::Boolean, "False"),
              prop("Text", P::String, "''")};
        setDefault(p, "Color", "clWindow");
        out.append(cls("TEdit", "A one-line text box", 121, 21, p, windowedEvents({"OnChange"})));
    }
    {
        QList<PropertyInfo> p = controlProps(true);
        p += {prop("Alignment", P::Enum, "taLeftJustify", "TAlignment"),
              prop("BorderStyle", P::Enum, "bsSingle", "TBorderStyle"), prop("Lines", P::Strings, "()"),
              prop("MaxLength", P::Integer, "0"), prop("ReadOnly", P::Boolean, "False"),
              prop("ScrollBars", P::Enum, "ssNone", "TScrollStyle"), prop("WantReturns", P::Boolean, "True"),
              prop("WantTabs", P::Boolean, "False"), prop("WordWrap", P::Boolean, "True")};
        setDefault(p, "Color", "clWindow");
        out.append(cls("TMemo", "A text box of several lines", 185, 89, p, windowedEvents({"OnChange"})));
    }
    {
        QList<PropertyInfo> p = controlProps(true);
        p += {prop("Cancel", P::Boolean, "False"), prop("Caption", P::String, "''"),
              prop("Default", P::Boolean, "False"), prop("ModalResult", P::Integer, "0", "TModalResult")};
        out.append(cls("TButton", "A push button", 75, 25, p, windowedEvents()));
    }
    {
        QList<PropertyInfo> p = controlProps(true);
        p += {prop("AllowGrayed", P::Boolean, "False"), prop("Caption", P::String, "''"),
              prop("Checked", P::Boolean, "False"), prop("State", P::Enum, "cbUnchecked", "TCheckBoxState")};
        out.append(cls("TCheckBox", "A check box", 97, 17, p, windowedEvents()));
    }
    {
        QList<PropertyInfo> p = controlProps(true);
        p += {prop("Caption", P::String, "''"), prop("Checked", P::Boolean, "False")};
        out.append(cls("TRadioButton", "A radio button", 113, 17, p, windowedEvents()));
    }
    {
        QList<PropertyInfo> p = controlProps(true);
        p += {prop("ItemIndex", P::Integer, "-1"), prop("Items", P::Strings, "()"),
              prop("MultiSelect", P::Boolean, "False"), prop("Sorted", P::Boolean, "False")};
        setDefault(p, "Color", "clWindow");
        out.append(cls("TListBox", "A list to pick from", 121, 97, p, windowedEvents()));
    }
    {
        QList<PropertyInfo> p = controlProps(true);
        p += {prop("DropDownCount", P::Integer, "8"), prop("ItemIndex", P::Integer, "-1"),
              prop("Items", P::Strings, "()"), prop("MaxLength", P::Integer, "0"),
              prop("Sorted", P::Boolean, "False"), prop("Style", P::Enum, "csDropDown", "TComboBoxStyle"),
              prop("Text", P::String, "''")};
        setDefault(p, "Color", "clWindow");
        out.append(cls("TComboBox", "A drop-down list", 145, 21, p, windowedEvents({"OnChange"})));
    }
    {
        QList<PropertyInfo> p = controlProps(true);
        p += {prop("Caption", P::String, "''")};
        ClassInfo c = cls("TGroupBox", "A framed group with a caption", 185, 105, p, windowedEvents());
        c.container = true;
        out.append(c);
    }
    {
        QList<PropertyInfo> p = controlProps(true);
        p += {prop("Alignment", P::Enum, "taCenter", "TAlignment"), prop("BevelInner", P::Enum, "bvNone", "TBevelCut"),
              prop("BevelOuter", P::Enum, "bvRaised", "TBevelCut"), prop("BevelWidth", P::Integer, "1"),
              prop("BorderStyle", P::Enum, "bsNone", "TBorderStyle"), prop("Caption", P::String, "''")};
        ClassInfo c = cls("TPanel", "A panel that holds other controls", 185, 41, p, windowedEvents());
        c.container = true;
        out.append(c);
    }
    {
        QList<PropertyInfo> p = controlProps(true);
        p += {prop("Caption", P::String, "''"), prop("Columns", P::Integer, "1"),
              prop("ItemIndex", P::Integer, "-1"), prop("Items", P::Strings, "()")};
        out.append(cls("TRadioGroup", "A group of radio buttons from a list", 185, 105, p, windowedEvents()));
    }
    {
        QList<PropertyInfo> p = controlProps(true);
        p += {prop("ColCount", P::Integer, "5"), prop("DefaultColWidth", P::Integer, "64"),
              prop("DefaultRowHeight", P::Integer, "24"), prop("FixedCols", P::Integer, "1"),
              prop("FixedRows", P::Integer, "1"),
              prop("Options", P::Set, "[goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect]",
                   "TGridOptions"),
              prop("RowCount", P::Integer, "5"), prop("ScrollBars", P::Enum, "ssBoth", "TScrollStyle")};
        setDefault(p, "Color", "clWindow");
        QList<EventInfo> e = windowedEvents();
        e.append(ev("OnSelectCell", {{"ACol", "Integer", false}, {"ARow", "Integer", false},
                                     {"CanSelect", "Boolean", true}}));
        e.append(ev("OnSetEditText", {{"ACol", "Integer", false}, {"ARow", "Integer", false},
                                      {"Value", "string", false}}));
        out.append(cls("TStringGrid", "A table of text cells", 320, 120, p, e));
    }
    {
        QList<PropertyInfo> p = controlProps(false);
        p += {prop("Max", P::Integer, "100"), prop("Min", P::Integer, "0"),
              prop("Orientation", P::Enum, "pbHorizontal", "TProgressBarOrientation"),
              prop("Position", P::Integer, "0"), prop("Smooth", P::Boolean, "False"), prop("Step", P::Integer, "10")};
        out.append(cls("TProgressBar", "A progress bar", 150, 17, p, {}));
    }
    {
        QList<PropertyInfo> p = controlProps(true);
        p += {prop("ActivePage", P::Component, "''"), prop("TabPosition", P::Enum, "tpTop", "TTabPosition")};
        ClassInfo c = cls("TPageControl", "Pages behind tabs", 289, 193, p, windowedEvents({"OnChange"}));
        c.container = true;
        c.childClass = QStringLiteral("TTabSheet");
        out.append(c);
    }
    {
        QList<PropertyInfo> p = {prop("Caption", P::String, "''"), prop("Enabled", P::Boolean, "True"),
                                 prop("Hint", P::String, "''"), prop("TabVisible", P::Boolean, "True"),
                                 prop("Tag", P::Integer, "0")};
        ClassInfo c = cls("TTabSheet", "One page of a page control", 0, 0, p, {ev("OnHide"), ev("OnShow")});
        c.container = true;
        c.parentClass = QStringLiteral("TPageControl");
        out.append(c);
    }
    {
        QList<PropertyInfo> p = controlProps(true);
        p += {prop("Increment", P::Integer, "1"), prop("MaxValue", P::Integer, "0"),
              prop("MinValue", P::Integer, "0"), prop("Value", P::Integer, "0")};
        setDefault(p, "Color", "clWindow");
        out.append(cls("TSpinEdit", "A number box with up and down buttons", 121, 22, p,
                       windowedEvents({"OnChange"})));
    }
    {
        QList<PropertyInfo> p = controlProps(true);
        p += {prop("Frequency", P::Integer, "1"), prop("Max", P::Integer, "10"), prop("Min", P::Integer, "0"),
              prop("Orientation", P::Enum, "trHorizontal", "TTrackBarOrientation"),
              prop("Position", P::Integer, "0")};
        out.append(cls("TTrackBar", "A slider", 150, 45, p, windowedEvents({"OnChange"})));
    }
    {
        QList<PropertyInfo> p = controlProps(false);
        p += {prop("Shape", P::Enum, "bsBox", "TBevelShape"), prop("Style", P::Enum, "bsLowered", "TBevelStyle")};
        out.append(cls("TBevel", "A sunken or raised frame or line", 50, 50, p, {}));
    }
    {
        QList<PropertyInfo> p = controlProps(true);
        p += {prop("BorderStyle", P::Enum, "bsSingle", "TBorderStyle")};
        ClassInfo c = cls("TScrollBox", "A scrolling area that holds other controls", 185, 41, p, windowedEvents());
        c.container = true;
        out.append(c);
    }
    {
        ClassInfo c = cls("TTimer", "Runs OnTimer every Interval milliseconds", 0, 0,
                          {prop("Left", P::Integer, "0"), prop("Top", P::Integer, "0"),
                           prop("Enabled", P::Boolean, "True"), prop("Interval", P::Integer, "1000"),
                           prop("Tag", P::Integer, "0")},
                          {ev("OnTimer")});
        c.visual = false;
        out.append(c);
    }
    for (const char* name : {"TOpenDialog", "TSaveDialog"}) {
        const bool open = QLatin1String(name) == QLatin1String("TOpenDialog");
        ClassInfo c = cls(name, open ? "A dialog that asks for a file to open" : "A dialog that asks for a file name to save under",
                          0, 0,
                          {prop("Left", P::Integer, "0"), prop("Top", P::Integer, "0"),
                           prop("DefaultExt", P::String, "''"), prop("FileName", P::String, "''"),
                           prop("Filter", P::String, "''"), prop("FilterIndex", P::Integer, "1"),
                           prop("InitialDir", P::String, "''"),
                           prop("Options", P::Set, "[ofHideReadOnly, ofEnableSizing]", "TOpenOptions"),
                           prop("Tag", P::Integer, "0"), prop("Title", P::String, "''")},
                          {});
        c.visual = false;
        out.append(c);
    }
    return out;
}

// The catalog with every default parsed and checked once. A default that does not
// parse or fit its type is a fault of this file: it stops the program at once.
struct Catalog {
    QList<ClassInfo> classes;
    QHash<const PropertyInfo*, PropertyValue> defaults;

    Catalog() : classes(buildClasses())
    {
        for (const ClassInfo& c : std::as_const(classes)) {
            for (const PropertyInfo& p : c.properties) {
                QString error;
                std::optional<PropertyValue> v = parseSfmValue(p.defaultText, &error);
                if (v) error = conformValue(p, *v);
                if (!error.isEmpty()) {
                    std::fprintf(stderr, "component catalog: default of %s.%s: %s\n", qPrintable(c.name),
                                 qPrintable(p.name), qPrintable(error));
                    std::abort();
                }
                defaults.insert(&p, *v);
            }
        }
    }
    // Property infos live in the class lists for the program's life, so their
    // address is the key of their default.
};

const Catalog& catalog()
{
    static const Catalog c;
    return c;
}

const QList<DomainName>& noNames()
{
    static const QList<DomainName> none;
    return none;
}

} // namespace

const PropertyValue& PropertyInfo::defaultValue() const
{
    const auto& d = catalog().defaults;
    auto it = d.constFind(this);
    static const PropertyValue empty;
    return it == d.constEnd() ? empty : *it;
}

const QList<DomainName>& PropertyInfo::domainNames() const
{
    return tw::forms::domainNames(domain);
}

const PropertyInfo* ClassInfo::findProperty(QStringView n) const
{
    for (const PropertyInfo& p : properties)
        if (n.compare(p.name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

const EventInfo* ClassInfo::findEvent(QStringView n) const
{
    for (const EventInfo& e : events)
        if (n.compare(e.name, Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
}

const QList<ClassInfo>& componentClasses()
{
    return catalog().classes;
}

const ClassInfo* findComponentClass(QStringView name)
{
    for (const ClassInfo& c : componentClasses())
        if (name.compare(c.name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

const QList<DomainName>& domainNames(QStringView domain)
{
    const Domain* d = findDomain(domain);
    return d ? d->names : noNames();
}

std::optional<qint64> domainValue(QStringView domain, QStringView name)
{
    for (const DomainName& n : domainNames(domain))
        if (name.compare(n.name, Qt::CaseInsensitive) == 0) return n.value;
    return std::nullopt;
}

QString domainSpelling(QStringView domain, QStringView name)
{
    for (const DomainName& n : domainNames(domain))
        if (name.compare(n.name, Qt::CaseInsensitive) == 0) return n.name;
    return {};
}

bool canContain(const ClassInfo& parent, const ClassInfo& child)
{
    if (!child.visual) return parent.name == QLatin1String("TForm");
    if (!child.parentClass.isEmpty()) return parent.name == child.parentClass;
    if (!parent.container) return false;
    if (!parent.childClass.isEmpty()) return child.name == parent.childClass;
    return true;
}

namespace {

QString namesOf(const QList<DomainName>& names)
{
    QStringList l;
    for (const DomainName& n : names) l << n.name;
    return l.join(QStringLiteral(", "));
}

} // namespace

QString conformValue(const PropertyInfo& info, PropertyValue& value)
{
    using K = PropertyValue::Kind;
    switch (info.type) {
    case P::Integer:
    case P::Color:
        if (value.kind == K::Integer) {
            if (value.integer < INT32_MIN || value.integer > qint64(UINT32_MAX))
                return QStringLiteral("%1 is too large for a 32-bit number").arg(value.integer);
            return {};
        }
        if (value.kind == K::Ident && !info.domain.isEmpty()) {
            const QString s = domainSpelling(info.domain, value.text);
            if (s.isEmpty())
                return QStringLiteral("expects a number or one of %1, not %2")
                    .arg(namesOf(domainNames(info.domain)), value.text);
            value.text = s;
            return {};
        }
        return info.type == P::Color ? QStringLiteral("expects a color name or a number")
                                     : QStringLiteral("expects a whole number");
    case P::String:
        return value.kind == K::String ? QString() : QStringLiteral("expects a string in quotes");
    case P::Char:
        if (value.kind != K::String || value.text.size() != 1)
            return QStringLiteral("expects one character in quotes (#0 for none)");
        return {};
    case P::Boolean:
        if (value.kind == K::Ident) {
            if (value.text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
                value.text = QStringLiteral("True");
                return {};
            }
            if (value.text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
                value.text = QStringLiteral("False");
                return {};
            }
        }
        return QStringLiteral("expects True or False");
    case P::Enum:
        if (value.kind == K::Ident) {
            const QString s = domainSpelling(info.domain, value.text);
            if (!s.isEmpty()) {
                value.text = s;
                return {};
            }
        }
        return QStringLiteral("expects one of %1").arg(namesOf(domainNames(info.domain)));
    case P::Set: {
        if (value.kind != K::Set) return QStringLiteral("expects a set in brackets, such as []");
        QStringList seen;
        for (QString& item : value.items) {
            const QString s = domainSpelling(info.domain, item);
            if (s.isEmpty())
                return QStringLiteral("'%1' is not one of %2").arg(item, namesOf(domainNames(info.domain)));
            if (seen.contains(s)) return QStringLiteral("'%1' is named twice").arg(s);
            seen << s;
            item = s;
        }
        return {};
    }
    case P::Strings:
        return value.kind == K::Strings ? QString() : QStringLiteral("expects a list of strings in parentheses");
    case P::Component:
        // A reference to another component; an empty string leaves it unset.
        if (value.kind == K::Ident) return {};
        if (value.kind == K::String && value.text.isEmpty()) return {};
        return QStringLiteral("expects the name of a component");
    }
    return QStringLiteral("unknown property type");
}

QString defaultHandlerName(const QString& componentName, const QString& eventName)
{
    QString e = eventName;
    if (e.startsWith(QLatin1String("On"), Qt::CaseInsensitive)) e = e.mid(2);
    return componentName + e;
}

QString handlerSkeleton(const EventInfo& event, const QString& handler, tw::script::Language language)
{
    if (language == tw::script::Language::Basic) {
        QStringList params{QStringLiteral("Sender")};
        for (const EventParam& p : event.params) params << p.name;
        return QStringLiteral("Sub %1(%2)\n\nEnd Sub\n").arg(handler, params.join(QStringLiteral(", ")));
    }
    QString params = QStringLiteral("Sender: TObject");
    for (const EventParam& p : event.params)
        params += QStringLiteral("; %1%2: %3").arg(p.byRef ? QStringLiteral("var ") : QString(), p.name, p.type);
    return QStringLiteral("procedure %1(%2);\nbegin\n\nend;\n").arg(handler, params);
}

} // namespace tw::forms
