// The component catalog and the design model: what a designer and the run time read
// from it.
#include "forms/componentcatalog.h"
#include "forms/formdesign.h"
#include "qstring_print.h"

#include <gtest/gtest.h>

using namespace tw::forms;
using tw::script::Language;

TEST(Catalog, HasTheClassesScriptsUseWithTheirPlaceAndKind)
{
    struct Case {
        const char* name;
        bool visual;
        bool container;
    };
    const Case cases[] = {
        {"TForm", true, true},         {"TLabel", true, false},       {"TEdit", true, false},
        {"TMemo", true, false},        {"TButton", true, false},      {"TCheckBox", true, false},
        {"TRadioButton", true, false}, {"TListBox", true, false},     {"TComboBox", true, false},
        {"TGroupBox", true, true},     {"TPanel", true, true},        {"TRadioGroup", true, false},
        {"TStringGrid", true, false},  {"TProgressBar", true, false}, {"TPageControl", true, true},
        {"TTabSheet", true, true},     {"TTimer", false, false},      {"TOpenDialog", false, false},
        {"TSaveDialog", false, false},
    };
    for (const Case& c : cases) {
        const ClassInfo* info = findComponentClass(QString::fromLatin1(c.name).toLower());
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(info->name, c.name);
        EXPECT_EQ(info->visual, c.visual) << c.name;
        EXPECT_EQ(info->container, c.container) << c.name;
        EXPECT_FALSE(info->findProperty(u"Name")) << c.name << ": Name is the object line's, not a property";
    }
    EXPECT_EQ(componentClasses().first().name, "TForm");
    EXPECT_FALSE(findComponentClass(u"TWidget"));
}

TEST(Catalog, PropertiesCarryTypesDomainsAndDefaults)
{
    struct Case {
        const char* cls;
        const char* prop;
        PropertyType type;
        PropertyValue def;
    };
    const Case cases[] = {
        {"TEdit", "Text", PropertyType::String, PropertyValue::fromString("")},
        {"TEdit", "PasswordChar", PropertyType::Char, PropertyValue::fromString(QString(QChar(0)))},
        {"TEdit", "Color", PropertyType::Color, PropertyValue::fromIdent("clWindow")},
        {"TButton", "Color", PropertyType::Color, PropertyValue::fromIdent("clBtnFace")},
        {"TButton", "ModalResult", PropertyType::Integer, PropertyValue::fromInteger(0)},
        {"TButton", "font.style", PropertyType::Set, PropertyValue::fromSet({})},
        {"TLabel", "ParentColor", PropertyType::Boolean, PropertyValue::fromBool(true)},
        {"TListBox", "Items", PropertyType::Strings, PropertyValue::fromStrings({})},
        {"TListBox", "ItemIndex", PropertyType::Integer, PropertyValue::fromInteger(-1)},
        {"TPanel", "Align", PropertyType::Enum, PropertyValue::fromIdent("alNone")},
        {"TPanel", "Anchors", PropertyType::Set, PropertyValue::fromSet({"akLeft", "akTop"})},
        {"TTimer", "Interval", PropertyType::Integer, PropertyValue::fromInteger(1000)},
        {"TForm", "BorderIcons", PropertyType::Set, PropertyValue::fromSet({"biSystemMenu", "biMinimize", "biMaximize"})},
        {"TPageControl", "ActivePage", PropertyType::Component, PropertyValue::fromString("")},
    };
    for (const Case& c : cases) {
        const PropertyInfo* p = findComponentClass(QString::fromLatin1(c.cls))->findProperty(QString::fromLatin1(c.prop));
        ASSERT_TRUE(p) << c.cls << "." << c.prop;
        EXPECT_EQ(p->type, c.type) << c.cls << "." << c.prop;
        EXPECT_EQ(p->defaultValue(), c.def) << c.cls << "." << c.prop;
    }
    EXPECT_EQ(domainValue(u"TColor", u"CLRED"), 0x0000FF);
    EXPECT_EQ(domainValue(u"TColor", u"clBtnFace"), -16777201);
    EXPECT_EQ(domainValue(u"TModalResult", u"mrCancel"), 2);
    EXPECT_EQ(domainValue(u"TFormStyle", u"fsStayOnTop"), 3);
    EXPECT_EQ(domainSpelling(u"TAlign", u"ALCLIENT"), "alClient");
    EXPECT_FALSE(domainValue(u"TAlign", u"alMiddle").has_value());
}

TEST(Catalog, EveryDefaultFitsItsPropertyAndEveryDomainExists)
{
    for (const ClassInfo& c : componentClasses()) {
        for (const PropertyInfo& p : c.properties) {
            PropertyValue v = p.defaultValue();
            EXPECT_EQ(conformValue(p, v), QString()) << c.name.toStdString() << "." << p.name.toStdString();
            if (!p.domain.isEmpty()) {
                EXPECT_FALSE(p.domainNames().isEmpty()) << p.domain.toStdString();
            }
        }
        for (const EventInfo& e : c.events) EXPECT_TRUE(e.name.startsWith("On")) << e.name.toStdString();
    }
}

TEST(Catalog, PlacementRules)
{
    struct Case {
        const char* parent;
        const char* child;
        bool allowed;
    };
    const Case cases[] = {
        {"TForm", "TButton", true},       {"TPanel", "TButton", true},      {"TGroupBox", "TPanel", true},
        {"TButton", "TLabel", false},     {"TForm", "TTimer", true},        {"TPanel", "TTimer", false},
        {"TPageControl", "TTabSheet", true}, {"TPageControl", "TButton", false}, {"TForm", "TTabSheet", false},
        {"TTabSheet", "TEdit", true},     {"TRadioGroup", "TRadioButton", false}, {"TForm", "TOpenDialog", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canContain(*findComponentClass(QString::fromLatin1(c.parent)), *findComponentClass(QString::fromLatin1(c.child))),
                  c.allowed)
            << c.parent << " / " << c.child;
}

TEST(Catalog, HandlerSkeletonsInBothDialects)
{
    const ClassInfo* form = findComponentClass(u"TForm");
    const ClassInfo* edit = findComponentClass(u"TEdit");
    struct Case {
        const EventInfo* event;
        const char* handler;
        Language language;
        const char* text;
    };
    const Case cases[] = {
        {edit->findEvent(u"OnChange"), "Edit1Change", Language::Pascal,
         "procedure Edit1Change(Sender: TObject);\nbegin\n\nend;\n"},
        {edit->findEvent(u"OnChange"), "Edit1Change", Language::Basic, "Sub Edit1Change(Sender)\n\nEnd Sub\n"},
        {edit->findEvent(u"OnKeyPress"), "Edit1KeyPress", Language::Pascal,
         "procedure Edit1KeyPress(Sender: TObject; var Key: Char);\nbegin\n\nend;\n"},
        {edit->findEvent(u"OnKeyDown"), "Edit1KeyDown", Language::Basic, "Sub Edit1KeyDown(Sender, Key, Shift)\n\nEnd Sub\n"},
        {edit->findEvent(u"OnKeyDown"), "Edit1KeyDown", Language::Pascal,
         "procedure Edit1KeyDown(Sender: TObject; var Key: Word; Shift: TShiftState);\nbegin\n\nend;\n"},
        {form->findEvent(u"OnCloseQuery"), "FormCloseQuery", Language::Pascal,
         "procedure FormCloseQuery(Sender: TObject; var CanClose: Boolean);\nbegin\n\nend;\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.event);
        EXPECT_EQ(handlerSkeleton(*c.event, QLatin1String(c.handler), c.language), QLatin1String(c.text));
    }
    EXPECT_EQ(defaultHandlerName("Button1", "OnClick"), "Button1Click");
    EXPECT_EQ(defaultHandlerName("Form1", "OnCloseQuery"), "Form1CloseQuery");
}

TEST(Design, SetPropertyKeepsTheCatalogsOrderAndHandlersBind)
{
    Component b;
    b.name = "Button1";
    b.className = "TButton";
    b.setProperty("caption", PropertyValue::fromString("OK"));
    b.setProperty("Top", PropertyValue::fromInteger(8));
    b.setProperty("Left", PropertyValue::fromInteger(16));
    b.setProperty("TabOrder", PropertyValue::fromInteger(0));
    b.setProperty("Top", PropertyValue::fromInteger(9));
    QStringList names;
    for (const Property& p : b.properties) names << p.name;
    EXPECT_EQ(names, (QStringList{"Left", "Top", "TabOrder", "Caption"}));
    EXPECT_EQ(b.intValue(u"top"), 9);
    EXPECT_EQ(b.intValue(u"Width"), 0);
    EXPECT_EQ(b.value(u"Visible")->toBool(), true);
    EXPECT_EQ(b.value(u"NoSuch"), nullptr);
    EXPECT_TRUE(b.removeProperty(u"TABORDER"));
    EXPECT_FALSE(b.removeProperty(u"TabOrder"));

    b.setHandler("onclick", "Button1Click");
    EXPECT_EQ(b.events.first().event, "OnClick");
    EXPECT_EQ(b.handler(u"OnClick"), "Button1Click");
    b.setHandler("OnClick", "");
    EXPECT_TRUE(b.events.isEmpty());
}

static Component component(const char* name, const char* cls)
{
    Component c;
    c.name = QString::fromLatin1(name);
    c.className = QString::fromLatin1(cls);
    return c;
}

TEST(Design, TreeLookupsAndFreshNames)
{
    Component form;
    form.name = "Form1";
    form.className = "TForm1";
    Component panel = component("Panel1", "TPanel");
    panel.children.push_back(component("Button1", "TButton"));
    form.children.push_back(panel);
    form.children.push_back(component("Button3", "TButton"));

    EXPECT_EQ(findComponent(form, u"BUTTON1")->className, "TButton");
    EXPECT_EQ(findParent(form, u"Button1")->name, "Panel1");
    EXPECT_EQ(findParent(form, u"Form1"), nullptr);
    EXPECT_EQ(allComponents(form).size(), 4);
    EXPECT_EQ(uniqueComponentName(form, "TButton"), "Button2");
    EXPECT_EQ(uniqueComponentName(form, "TLabel"), "Label1");

    const char* good[] = {"Edit1", "_x", "a_1"};
    const char* bad[] = {"", "1a", "a b", "a.b", "Ümlaut"};
    for (const char* s : good) EXPECT_TRUE(isIdentifier(QString::fromUtf8(s))) << s;
    for (const char* s : bad) EXPECT_FALSE(isIdentifier(QString::fromUtf8(s))) << s;
}
