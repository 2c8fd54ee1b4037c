#include "sheets/RichTextConversion.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace km {
namespace {

// The toolkit lays a block out whole, and keeps its glyphs while it lives:
// the lines of a pasted log beyond the paragraph limit, one block of 40 MiB,
// took a minute and 2 GB to show. A paragraph that runs longer than this
// goes on in a new block at its next line break; the block is marked as
// continuing the paragraph, so the break is saved as a line break again.
constexpr qsizetype kBlockCharacters = 4096;
constexpr int kContinuesParagraph = QTextFormat::UserProperty + 1;

QTextBlockFormat ContinuationFormat() {
    QTextBlockFormat format;
    format.setProperty(kContinuesParagraph, true);
    return format;
}

// A run's text into the editor: a line break inside a paragraph is the
// editor's line separator, or a continuation block once the block is long.
// `blockCharacters` counts the characters of the current block.
void InsertRun(QTextCursor& cursor, const RtfRun& run, qsizetype& blockCharacters) {
    QTextCharFormat format;
    format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(run.italic);
    format.setFontUnderline(run.underline);
    const auto* text = reinterpret_cast<const QChar*>(run.text.data());
    const qsizetype size = static_cast<qsizetype>(run.text.size());
    QString piece;
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] != QChar(u'\n'))
            continue;
        piece.append(text + start, i - start);
        blockCharacters += i - start;
        start = i + 1;
        if (blockCharacters < kBlockCharacters) {
            piece.append(QChar(QChar::LineSeparator));
            ++blockCharacters;
            continue;
        }
        if (!piece.isEmpty())
            cursor.insertText(piece, format);
        piece.clear();
        cursor.insertBlock(ContinuationFormat(), format);
        blockCharacters = 0;
    }
    piece.append(text + start, size - start);
    blockCharacters += size - start;
    if (!piece.isEmpty())
        cursor.insertText(piece, format);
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
            cursor.insertBlock(QTextBlockFormat());
        qsizetype blockCharacters = 0;
        for (const RtfRun& run : source.paragraphs[p].runs)
            InsertRun(cursor, run, blockCharacters);
    }
    cursor.endEditBlock();
    target.setUndoRedoEnabled(undo);
}

RtfDocument SaveRtfDocument(const QTextDocument& source) {
    RtfDocument document;
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        const bool continues =
            !document.paragraphs.empty() && block.blockFormat().boolProperty(kContinuesParagraph);
        if (!continues)
            document.paragraphs.emplace_back();
        RtfParagraph& paragraph = document.paragraphs.back();
        if (continues) {
            if (paragraph.runs.empty())
                paragraph.runs.emplace_back();
            paragraph.runs.back().text += u'\n';
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            paragraph.runs.push_back({FromEditorText(fragment.text()), format.fontWeight() >= QFont::Bold,
                                      format.fontItalic(), format.fontUnderline()});
        }
    }
    return document;
}

}  // namespace km
