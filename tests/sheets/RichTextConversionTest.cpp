// The story description between its RTF and the editor's document.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace km
