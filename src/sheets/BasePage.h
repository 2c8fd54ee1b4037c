#pragma once
// One tab of a property sheet. Every page follows one protocol: load its
// controls from the model, validate them, save them into the model, and
// refresh itself after another page changed the model. A page builds its
// controls the first time its tab is shown (OnInitDialog); until then
// HasWindow is false and nothing may touch its controls.

#include <QBrush>
#include <QWidget>

#include <string>

class QPushButton;

namespace km {

class BaseSheet;
class DataExchange;
class Exporter;
class KestrelmondeDoc;

class BasePage : public QWidget {
    Q_OBJECT
public:
    // Only a sheet's General page (tab 0) is given the document.
    BasePage(const QString& title, KestrelmondeDoc* document);
    ~BasePage() override;

    const QString& Title() const { return title_; }
    KestrelmondeDoc* Document() const { return document_; }
    BaseSheet* Sheet() const { return sheet_; }
    bool HasWindow() const { return created_; }

    // Runs Validate and keeps only its answer.
    bool IsDataValid() const;

    // On failure: the message, the control holding the wrong input and
    // whether it is an edit. Called on every idle update: it must not
    // change the model nor show anything.
    virtual bool Validate(std::u16string& message, QWidget*& control, bool& isEdit) const;
    // The controls differ from the model.
    virtual bool IsModified() const { return false; }
    virtual void LoadControls() {}
    virtual void SaveControls() {}
    // The page's object was added by the tree and never applied.
    virtual bool IsNewObject() const { return false; }
    virtual bool CanExport() const { return false; }
    virtual void OnSheetLayout() {}
    virtual void RefreshData() {}
    virtual void Export(Exporter&) {}
    // True when the page has set the Undo button's state itself.
    virtual bool OnUpdateUndo(QPushButton&) { return false; }
    // The page's own controls on the idle update (enabling and the like).
    virtual void UpdatePageControls() {}

    // The apply, as the sheet offers it to its first page with a window;
    // the General pages wrap it with the steps of the whole object. False:
    // the sheet stays on its tab (an apply never closes or moves it).
    virtual bool OnApply();
    // Discards the edits, or has the tree delete a never-applied object.
    virtual void OnCancel();
    // The sheet never closes: always false.
    bool OnQueryCancel();

    // Moves values between the controls and the page's fields; true unless
    // a check failed (it has then shown its message).
    bool UpdateData(bool saveAndValidate);

    // Builds the controls once, when the tab is first shown.
    void CreateWindow();

    // What a failed exchange does: redraw on, message, focus.
    void ShowExchangeFailure(const std::u16string& message, QWidget* control, bool isEdit);

    // The control that stretches with the sheet (the page's grid).
    void SetGridControl(QWidget* grid) { grid_ = grid; }
    QWidget* GridControl() const { return grid_; }

protected:
    // Derived pages call the base first, then build and load their controls.
    virtual void OnInitDialog();
    // Derived pages call the base first: it runs the page's own Validate.
    virtual void DoDataExchange(DataExchange& dx);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class BaseSheet;
    void SetSheet(BaseSheet* sheet) { sheet_ = sheet; }
    void PlaceGridControl();

    QString title_;
    KestrelmondeDoc* document_;
    BaseSheet* sheet_ = nullptr;
    QWidget* grid_ = nullptr;
    QBrush tabBrush_;
    bool created_ = false;
};

}  // namespace km
