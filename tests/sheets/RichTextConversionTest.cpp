// The story description between its RTF and the editor's document.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <string>

#include "core/RtfText.h"
#include "sheets/RichTextConversion.h"

namespace km {
namespace {

// Paragraphs of runs that alternate between bold and plain.
RtfDocument ManyRuns(size_t paragraphs, size_t runsEach) {
    RtfDocument document;
    document.paragraphs.resize(paragraphs);
    for (RtfParagraph& paragraph : document.paragraphs) {
        for (size_t r = 0; r < runsEach; ++r)
            paragraph.runs.push_back({r % 2 ? u"b" : u"p\n", r % 2 == 1, false, r % 3 == 0});
    }
    return document;
}

TEST(RichTextConversion, ALoadIsOneStepThatCannotBeUndone) {
    // Loading run by run laid the document out after each one: 40,000 runs
    // took half a minute (bench_rich_text measures the load).
    const RtfDocument source = ManyRuns(3, 2000);
    QTextDocument editor;
    editor.setPlainText("before");
    LoadRtfDocument(editor, source);
    EXPECT_FALSE(editor.isUndoAvailable());
    EXPECT_TRUE(editor.isUndoRedoEnabled());
    EXPECT_EQ(3, editor.blockCount());
    const RtfDocument back = SaveRtfDocument(editor);
    EXPECT_EQ(RtfPlainText(source), RtfPlainText(back));
    ASSERT_EQ(3u, back.paragraphs.size());
    EXPECT_EQ(2000u, back.paragraphs[0].runs.size());
    EXPECT_TRUE(back.paragraphs[0].runs[1].bold);
    EXPECT_TRUE(back.paragraphs[0].runs[3].underline);
}

TEST(RichTextConversion, TheParagraphsOfADescriptionAreBounded) {
    // Each mark beyond the limit breaks a line in the last paragraph.
    std::string rtf = "{\\rtf1 ";
    for (size_t i = 0; i < kMaxRtfParagraphs + 500; ++i)
        rtf += "x\\par ";
    rtf += "end}";
    const RtfDocument document = ReadRtf(rtf);
    ASSERT_EQ(kMaxRtfParagraphs, document.paragraphs.size());
    std::u16string last;
    for (const RtfRun& run : document.paragraphs.back().runs)
        last += run.text;
    EXPECT_EQ(501u, std::count(last.begin(), last.end(), u'\n'));
    EXPECT_EQ(u"end", last.substr(last.size() - 3));

    QTextDocument editor;
    LoadRtfDocument(editor, document);
    EXPECT_EQ(static_cast<int>(kMaxRtfParagraphs), editor.blockCount());
}

TEST(RichTextConversion, ALongParagraphIsLaidOutInBlocksAndSavedAsOne) {
    // The lines of a pasted log beyond the paragraph limit make one
    // paragraph of megabytes: loaded as one block, the toolkit laid it out
    // whole for a minute. It is cut into blocks at line breaks and saved
    // back as the same paragraph, its runs' formats and breaks intact.
    RtfDocument source;
    source.paragraphs.resize(3);
    source.paragraphs[0].runs.push_back({u"before", false, true, false});
    for (int r = 0; r < 400; ++r) {
        std::u16string text;
        for (int line = 0; line < 30; ++line)
            text += u"2026-03-04 09:12:33 GET /api/stories 200 in 12 ms\n";
        source.paragraphs[1].runs.push_back({text, r % 2 == 1, false, r % 3 == 0});
    }
    source.paragraphs[1].runs.push_back({u"\n\nlast line\n", false, false, false});
    source.paragraphs[2].runs.push_back({u"after", false, false, true});

    QTextDocument editor;
    LoadRtfDocument(editor, source);
    EXPECT_GT(editor.blockCount(), 100);
    int longest = 0;
    for (QTextBlock block = editor.begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length());
    EXPECT_LT(longest, 5000);

    const RtfDocument back = SaveRtfDocument(editor);
    EXPECT_EQ(RtfPlainText(source), RtfPlainText(back));
    ASSERT_EQ(3u, back.paragraphs.size());
    // Formats per character, however the runs were cut.
    const auto formats = [](const RtfParagraph& paragraph) {
        std::string out;
        for (const RtfRun& run : paragraph.runs) {
            for (const char16_t ch : run.text) {
                if (ch != u'\n')
                    out += static_cast<char>('0' + run.bold + 2 * run.italic + 4 * run.underline);
            }
        }
        return out;
    };
    for (size_t p = 0; p < 3; ++p)
        EXPECT_EQ(formats(source.paragraphs[p]), formats(back.paragraphs[p])) << p;
}

}  // namespace
}  // namespace km
