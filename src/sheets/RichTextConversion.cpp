#include "sheets/RichTextConversion.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace km {
namespace {

QString ToEditorText(const std::u16string& text) {
    QString out = QString::fromStdU16String(text);
    // A line break inside a paragraph is the editor's line separator.
    out.replace(QChar(u'\n'), QChar(QChar::LineSeparator));
    return out;
}

std::u16string FromEditorText(QString text) {
    text.replace(QChar(QChar::LineSeparator), QChar(u'\n'));
    return text.toStdU16String();
}

}  // namespace

void LoadRtfDocument(QTextDocument& target, const RtfDocument& source) {
    // Loading is no edit the user could undo (as with setPlainText), and in
    // one edit block the document lays itself out once, not after every
    // run: run by run the load took time quadratic in the runs.
    const bool undo = target.isUndoRedoEnabled();
    target.setUndoRedoEnabled(false);
    target.clear();
    QTextCursor cursor(&target);
    cursor.beginEditBlock();
    for (size_t p = 0; p < source.paragraphs.size(); ++p) {
        if (p > 0)
            cursor.insertBlock();
        for (const RtfRun& run : source.paragraphs[p].runs) {
            QTextCharFormat format;
            format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.italic);
            format.setFontUnderline(run.underline);
            cursor.insertText(ToEditorText(run.text), format);
        }
    }
    cursor.endEditBlock();
    target.setUndoRedoEnabled(undo);
}

RtfDocument SaveRtfDocument(const QTextDocument& source) {
    RtfDocument document;
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        RtfParagraph paragraph;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            paragraph.runs.push_back({FromEditorText(fragment.text()), format.fontWeight() >= QFont::Bold,
                                      format.fontItalic(), format.fontUnderline()});
        }
        document.paragraphs.push_back(std::move(paragraph));
    }
    return document;
}

}  // namespace km
