#pragma once
// The right pane of a child frame: it holds the sheet of the object that is
// selected in the tree. Until the property sheets exist it names the
// object's kind and name in their place, and every page query answers as a
// sheet without edits would.

#include <QWidget>

#include "shell/CommandTarget.h"
#include "shell/ShellDocument.h"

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

    void ShowProjectSheet();
    void ShowIterationSheet(Iteration& iteration);
    void ShowStorySheet(Story& story);
    void ShowTaskSheet(Task& task);
    void DestroySheets();
    void DestroyTaskSheet();

    ShownSheet GetShownSheet() const { return {kind_, kind_ == SheetKind::None ? -1 : page_}; }
    int ActivePageIndex() const { return kind_ == SheetKind::None ? 0 : page_; }
    void SetActivePage(int page);
    QString ShownText() const;

    bool IsActivePageValid() const { return kind_ != SheetKind::None; }
    bool IsActivePageModified() const { return false; }
    bool IsAnyPageNew() const { return false; }
    void PressApply() {}
    void PressUndo() {}

    bool OnUpdateCommand(int id, CommandUpdate& ui) override;
    bool OnCommand(int id) override;

private:
    void Show(SheetKind kind, const QString& kindName, const QString& name);

    KestrelmondeDoc& document_;
    QLabel* label_;
    SheetKind kind_ = SheetKind::None;
    int page_ = 0;
};

}  // namespace km
