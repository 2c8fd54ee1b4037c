#pragma once
// The rich-text box of a story's description. A long text (a pasted log of
// tens of MiB) is laid out by the toolkit in steps between the window's
// events rather than all at once, and the window shows that it is busy
// until the whole text is laid out.

#include <QTextEdit>

#include <functional>
#include <string>

class QTimer;

namespace km {

struct RtfDocument;

class DescriptionTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit DescriptionTextEdit(QWidget* parent = nullptr);
    ~DescriptionTextEdit() override;

    // Replaces the text, the caret at its start.
    void LoadRtf(const RtfDocument& document);
    void LoadPlainText(const QString& text);
    // Whether the toolkit is still laying the text out.
    bool IsLayingOut() const;

protected:
    void insertFromMimeData(const QMimeData* source) override;
    void showEvent(QShowEvent* event) override;

private:
    // Runs `change`, which brings in text of that many characters. A long
    // one is brought in with the layout held back; the toolkit then lays
    // the whole text out in steps, the window busy until it is done.
    void ChangeWithLayoutInSteps(qsizetype characters, const std::function<void()>& change);
    void BeginBusy();
    static std::u16string BusyWord();
    void ShowBusyWord();
    void EndBusyWhenLaidOut();

    QTimer* poll_;
    bool busy_ = false;
    // The caret is shown once the text before it is laid out.
    bool showCaret_ = false;
    // The box had the focus when a long paste took it away.
    bool refocus_ = false;
    bool laidOutOnce_ = false;
};

}  // namespace km
