// The tab body behind pages and the edit border around rich texts, with the
// themed style and with the classic one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyleFactory>
#include <QTextEdit>

#include <memory>

#include "sheets/ThemedBorder.h"
#include "sheets/ThemedSurfaces.h"

namespace km {

namespace {

// Switches the application's style for one test.
class StyleScope {
public:
    // The name is kept rather than the style object, because QApplication::setStyle deletes the
    // style it replaces.
    explicit StyleScope(const char* name) : previous_(QApplication::style()->name()) {
        QApplication::setStyle(QStyleFactory::create(QString::fromLatin1(name)));
    }
    // Restoring by name leaves later tests under the style that was active before.
    ~StyleScope() { QApplication::setStyle(QStyleFactory::create(previous_)); }

private:
    QString previous_;
};

}  // namespace

TEST(ThemedSurfacesTest, ThemedPagesPaintTheTabBodyAndLetLabelsShowIt) {
    StyleScope style("Fusion");
    QWidget page;
    page.resize(120, 80);
    QBrush brush;
    // Under a themed style the brush is a texture the page's size, here 120 by 80.
    CreateThemedTabBrush(brush, page);
    ASSERT_EQ(brush.style(), Qt::TexturePattern);
    EXPECT_EQ(brush.texture().size(), QSize(120, 80));

    QImage image(page.size(), QImage::Format_ARGB32);
    // The transparent fill means a non-zero pixel at the centre (60, 40) shows that the tab body
    // was drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    EXPECT_TRUE(DrawThemedTabBackground(page, painter));
    painter.end();
    EXPECT_NE(image.pixel(60, 40), qRgba(0, 0, 0, 0));

    QLabel label(&page);
    QCheckBox check(&page);
    QLineEdit edit(&page);
    QComboBox combo(&page);
    // Auto-fill is set first so that the test can see ThemedCtlColor turn it off, which lets the
    // tab body show through the label.
    label.setAutoFillBackground(true);
    EXPECT_TRUE(ThemedCtlColor(page, label, brush));
    EXPECT_FALSE(label.autoFillBackground());
    EXPECT_TRUE(ThemedCtlColor(page, check, brush));
    // Edits and combo boxes keep their own background and report false.
    EXPECT_FALSE(ThemedCtlColor(page, edit, brush));
    EXPECT_FALSE(ThemedCtlColor(page, combo, brush));
}

TEST(ThemedSurfacesTest, TheClassicLookKeepsPlainSurfacesAndBorders) {
    StyleScope style("Windows");
    QWidget page;
    page.resize(50, 50);
    // The brush starts red, so NoBrush afterwards shows the classic style clears it instead of
    // leaving it as it was.
    QBrush brush(Qt::red);
    CreateThemedTabBrush(brush, page);
    EXPECT_EQ(brush.style(), Qt::NoBrush);
    QImage image(page.size(), QImage::Format_ARGB32);
    QPainter painter(&image);
    EXPECT_FALSE(DrawThemedTabBackground(page, painter));
    QLabel label(&page);
    EXPECT_FALSE(ThemedCtlColor(page, label, QBrush(Qt::red)));
    QTextEdit text;
    EXPECT_FALSE(AttachThemedBorder(&text));
}

TEST(ThemedSurfacesTest, ABorderIsAttachedOnceAndGoesWithItsControl) {
    StyleScope style("Fusion");
    const int before = ThemedBorderCount();
    auto text = std::make_unique<QTextEdit>();
    EXPECT_TRUE(AttachThemedBorder(text.get()));
    // A second attach to the same control is refused, so the count rises by one only.
    EXPECT_FALSE(AttachThemedBorder(text.get()));
    EXPECT_EQ(ThemedBorderCount(), before + 1);
    // A null control is refused.
    EXPECT_FALSE(AttachThemedBorder(nullptr));
    QLabel notAFrameEdit;
    EXPECT_TRUE(AttachThemedBorder(&notAFrameEdit));  // a label is a frame too
    text->setReadOnly(true);
    text->setEnabled(false);
    text->resize(100, 40);
    EXPECT_FALSE(text->grab().isNull());  // read-only and disabled paint without trouble
    text.reset();
    // The label's border still counts: the text edit added one and the label another, so
    // destroying the text edit takes the count from before + 2 back to before + 1.
    EXPECT_EQ(ThemedBorderCount(), before + 1);
}

}  // namespace km
