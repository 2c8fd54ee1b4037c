#pragma once
// The right pane of a child frame: it holds the sheet of the object that is
// selected in the tree. A kind of object whose sheet the installed factory
// does not make is only named by its kind and name, and the page queries
// then answer as a sheet without edits would.

#include <QWidget>

#include "shell/common/CommandTarget.h"
#include "shell/document/ShellDocument.h"
#include "shell/view/ViewSheet.h"

class QLabel;

namespace km {

class Iteration;
class KestrelmondeDoc;
class Story;
class Task;

class KestrelmondeView : public QWidget, public CommandTarget {
    Q_OBJECT
public:
    explicit KestrelmondeView(KestrelmondeDoc& document, QWidget* parent = nullptr);
    ~KestrelmondeView() override;

    // Process-wide: the application installs the sheets once at start-up.
    static void SetSheetFactory(SheetFactory factory);

    void ShowProjectSheet();
    void ShowIterationSheet(Iteration& iteration);
    void ShowStorySheet(Story& story);
    void ShowTaskSheet(Task& task);
    void DestroySheets();
    void DestroyTaskSheet();

    ShownSheet GetShownSheet() const { return {kind_, kind_ == SheetKind::None ? -1 : ActivePageIndex()}; }
    int ActivePageIndex() const;
    void SetActivePage(int page);
    QString ShownText() const;
    // The shown sheet; null while none is shown or its kind has none yet.
    ViewSheet* GetSheet() const { return sheet_; }

    bool IsActivePageValid() const;
    bool IsActivePageModified() const;
    bool IsAnyPageNew() const;
    void PressApply();
    void PressUndo();

    bool OnUpdateCommand(int id, CommandUpdate& ui) override;
    bool OnCommand(int id) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Show(SheetKind kind, ModelObject* object, const QString& kindName, const QString& name);
    void ShowSheet(ViewSheet* sheet);

    KestrelmondeDoc& document_;
    QLabel* label_;
    ViewSheet* sheet_ = nullptr;  // a child widget of the view
    SheetKind kind_ = SheetKind::None;
    int page_ = 0;
};

// The view registered with `document`; null when none shows it.
KestrelmondeView* ViewOf(const KestrelmondeDoc& document);

}  // namespace km
