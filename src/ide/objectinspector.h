// The object inspector: the properties or the events of the component selected on
// the design surface, under the names scripts use (Caption, Font.Style, OnClick).
// Each value has an editor of its type: text, number, True/False, a list of names,
// a check box per set member, a color list, a list of components, a dialog for
// string lists. Edits go through the FormDocument (one undo step each); a refused
// value is reported and the editor shows the value again. With several components
// selected it shows the first one's values and an edit goes to all that have the
// property.
#pragma once

#include <QPointer>
#include <QTreeWidget>
#include <functional>

namespace tw::ide {

class FormDocument;

class ObjectInspector : public QTreeWidget {
    Q_OBJECT
public:
    enum class Mode { imProperties, imEvents };

    explicit ObjectInspector(QWidget* parent = nullptr);
    void setDocument(FormDocument* doc);
    void setMode(Mode mode);
    Mode mode() const { return mMode; }
    // Names of routines the form's unit has, offered in the event editors.
    void setHandlerNames(const QStringList& names);

    // The editor of [name] ("Caption", "Font.Style", "Name", "OnClick"), or nullptr.
    QWidget* editorFor(const QString& name) const;
    // The row of [name], or nullptr.
    QTreeWidgetItem* rowFor(const QString& name) const;
    // Commits [text] to [name] as its editor would.
    bool commitText(const QString& name, const QString& text);

    // Rebuilds the rows now (it happens by itself after a selection change).
    void rebuild();

signals:
    // The user asked for the handler of [event] on [component]: double-clicked the
    // event, or typed a routine name ([handler]; empty: the bound or default name).
    void handlerRequested(const QString& component, const QString& event, const QString& handler);
    void editRefused(const QString& message);

private:
    struct Row {
        QString name;
        QTreeWidgetItem* item = nullptr;
        QWidget* editor = nullptr;
        std::function<void()> refresh;
    };
    void scheduleRebuild();
    void refreshValues();
    void addNameRow();
    void addPropertyRow(const QString& name, QTreeWidgetItem* parentItem);
    void addEventRow(const QString& event);
    bool commitValue(const QString& name, const QString& text);
    QStringList targets() const;

    QPointer<FormDocument> mDoc;
    Mode mMode = Mode::imProperties;
    QStringList mHandlerNames;
    QList<Row> mRows;
    bool mRebuildPending = false;
    QString mShownKey;   // the selection and mode the rows were built for
};

} // namespace tw::ide
