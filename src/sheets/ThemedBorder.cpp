/*
 * Hooks frame-based controls so that, while a themed style applies, their frame is drawn as a
 * line-edit panel instead of the default sunken frame. AttachThemedBorder creates one ThemedBorder
 * per QFrame, installs it as that frame's event filter and records it in a registry keyed by the
 * widget, which the frame's destroyed signal clears. The filter repaints on enabled or read-only
 * changes, reworks the frame style on style or palette changes, and takes over only the frame's
 * own paint events.
 */
#include "sheets/ThemedBorder.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextEdit>

#include <map>

#include "sheets/ThemedSurfaces.h"

namespace km {

namespace {

// Paints the frame area of a hooked control and follows its state; the
// frame's width is kept so that the content does not move.
class ThemedBorder : public QObject {
public:
    // Parented to the frame, so Qt deletes it together with the control.
    explicit ThemedBorder(QFrame& frame) : QObject(&frame), frame_(frame) { UpdateStyle(); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &frame_)
            return false;
        switch (event->type()) {
            case QEvent::EnabledChange:
            case QEvent::ReadOnlyChange: frame_.update(); break;
            case QEvent::StyleChange:
            case QEvent::PaletteChange: UpdateStyle(); break;
            case QEvent::Paint:
                // Returning true suppresses the frame's default painting; when not themed, the
                // event passes on untouched.
                if (themed_) {
                    // The content draws itself in the viewport; only the frame is ours.
                    QPainter painter(&frame_);
                    QStyleOptionFrame option;
                    option.initFrom(&frame_);
                    option.rect = frame_.rect();
                    option.lineWidth =
                        frame_.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &frame_);
                    option.midLineWidth = 0;
                    option.state |= QStyle::State_Sunken;
                    if (IsReadOnly())
                        option.state |= QStyle::State_ReadOnly;
                    frame_.style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, &frame_);
                    return true;
                }
                break;
            default: break;
        }
        return false;
    }

private:
    bool IsReadOnly() const {
        if (auto* text = qobject_cast<const QTextEdit*>(&frame_))
            return text->isReadOnly();
        if (auto* plain = qobject_cast<const QPlainTextEdit*>(&frame_))
            return plain->isReadOnly();
        return false;
    }

    void UpdateStyle() {
        const bool was = themed_;
        themed_ = false;
        // A control drawn with no frame is left alone. The plain panel gets the style's frame
        // width, at least 1, so it takes the same room as the old frame and the viewport does not
        // shift.
        if ((was || frame_.frameShape() != QFrame::NoFrame) && ThemeApplies()) {
            themed_ = true;
            const int width = frame_.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &frame_);
            frame_.setFrameStyle(QFrame::Panel | QFrame::Plain);
            frame_.setLineWidth(std::max(1, width));
        }
        frame_.update();
    }

    QFrame& frame_;
    bool themed_ = false;
};

std::map<const QWidget*, ThemedBorder*>& Borders() {
    static std::map<const QWidget*, ThemedBorder*> borders;
    return borders;
}

}  // namespace

bool AttachThemedBorder(QWidget* window) {
    auto* frame = qobject_cast<QFrame*>(window);
    if (!frame || Borders().count(frame) || !ThemeApplies())
        return false;
    auto* border = new ThemedBorder(*frame);
    frame->installEventFilter(border);
    Borders()[frame] = border;
    // The lambda only erases the pointer key and never dereferences it, so it still works while
    // the frame is being destroyed.
    QObject::connect(frame, &QObject::destroyed, [frame] { Borders().erase(frame); });
    return true;
}

int ThemedBorderCount() {
    return static_cast<int>(Borders().size());
}

}  // namespace km
