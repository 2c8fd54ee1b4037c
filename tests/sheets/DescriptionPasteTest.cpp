// A paste into a story's description takes each form of the clipboard's
// content once: another program's clipboard sends all of it at each ask.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMimeData>
#include <QStringList>

#include <map>

#include "sheets/DescriptionTextEdit.h"

namespace km::test {
namespace {

// The description box with its paste at hand.
class Box : public DescriptionTextEdit {
public:
    using DescriptionTextEdit::insertFromMimeData;
};

// A clipboard's content that counts how often each form is fetched.
class CountingClipboard : public QMimeData {
public:
    explicit CountingClipboard(std::map<QString, QByteArray> forms) : forms_(std::move(forms)) {}

    QStringList formats() const override {
        QStringList names;
        for (const auto& [name, bytes] : forms_)
            names << name;
        return names;
    }
    bool hasFormat(const QString& name) const override { return forms_.count(name) != 0; }

    mutable std::map<QString, int> fetches;

protected:
    QVariant retrieveData(const QString& name, QMetaType) const override {
        const auto found = forms_.find(name);
        if (found == forms_.end())
            return {};
        ++fetches[name];
        return found->second;
    }

private:
    std::map<QString, QByteArray> forms_;
};

// Log lines of 150 bytes, `bytes` in all.
QByteArray LogLines(qsizetype bytes) {
    QByteArray text;
    text.reserve(bytes);
    for (int i = 0; text.size() < bytes; ++i)
        text += QByteArray("2026-03-04 12:00:00 INFO [worker] GET /api/stories ")
                    .append(QByteArray::number(i))
                    .leftJustified(149, '.') +
                '\n';
    text.truncate(bytes);
    return text;
}

// Runs the events until the box has laid out its text.
void LayOut(const Box& box) {
    QElapsedTimer clock;
    clock.start();
    while (box.IsLayingOut() && clock.elapsed() < 120'000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

TEST(DescriptionPaste, EachFormIsFetchedOnceAndTheTextIsInserted) {
    const QByteArray log = LogLines(qsizetype{1} << 20);
    const struct {
        const char* name;
        std::map<QString, QByteArray> forms;
        QString inserted;
    } cases[] = {
        {"a short text", {{"text/plain", "one line"}}, "one line"},
        {"a long text", {{"text/plain", log}}, QString::fromLatin1(log)},
        {"a short text beside its rich form",
         {{"text/plain", "plain words"}, {"text/html", "<p>rich <b>words</b></p>"}},
         "rich words"},
        {"a long text beside its rich form",
         {{"text/plain", log}, {"text/html", "<pre>" + log + "</pre>"}},
         QString::fromLatin1(log)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Box box;
        box.resize(500, 300);
        box.show();
        CountingClipboard clipboard(c.forms);
        box.insertFromMimeData(&clipboard);
        LayOut(box);
        for (const auto& [name, count] : clipboard.fetches)
            EXPECT_EQ(count, 1) << name.toStdString();
        EXPECT_EQ(box.toPlainText().trimmed(), c.inserted.trimmed());
    }
}

}  // namespace
}  // namespace km::test
