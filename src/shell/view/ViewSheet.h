#pragma once
// What the view and the tree ask of the sheet shown in the view. The sheets
// live in a library above the shell, so the view knows them only through
// this interface and makes them through the factory the application
// installs (KestrelmondeView::SetSheetFactory).

#include <functional>

class QWidget;

namespace km {

class KestrelmondeDoc;
class KestrelmondeView;
class ModelObject;
enum class SheetKind;

class ViewSheet {
public:
    virtual ~ViewSheet() = default;

    virtual QWidget* Widget() = 0;
    // Places the buttons, the tabs and the active page in the view's area.
    virtual void Layout() = 0;

    virtual bool IsActivePageValid() const = 0;
    virtual bool IsActivePageModified() const = 0;
    virtual bool AnyPageIsNew() const = 0;
    // The effect of clicking the sheet's Apply or Undo button.
    virtual void PressApply() = 0;
    virtual void PressUndo() = 0;

    // -1 when no page is active.
    virtual int ActivePageIndex() const = 0;
    // Shows a tab without asking; used after undo and redo rebuilt the sheet.
    virtual void ShowPage(int index) = 0;

    // The view is about to drop the sheet while the application goes on.
    virtual void Closing() {}

    virtual bool ActivePageCanExport() const = 0;
    virtual void ExportActivePage(int commandId) = 0;
};

// Makes the sheet of an object for the view; null when that kind of object
// has no sheet, and the view then only names the object.
using SheetFactory = std::function<ViewSheet*(SheetKind kind, ModelObject* object, KestrelmondeDoc& document,
                                              KestrelmondeView& view)>;

}  // namespace km
