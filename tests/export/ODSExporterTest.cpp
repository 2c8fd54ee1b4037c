/*
 * Checks ODSExporter by unzipping what it writes: the entry order of the package, the stored
 * mimetype, content.xml validated by xmllint, and the progress it reports. The failure test checks
 * that a missing picture, file-size limits and a missing folder make the export return false
 * rather than throw, with the earlier file unchanged and no temporary file left behind. A last
 * test has LibreOffice read the grid back and is skipped without soffice.
 */
#include "export/ODSExporter.h"

#include "ExportFixtures.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>

namespace km {
namespace {

using namespace test;

// Each byte becomes one UTF-16 unit, which is exact for the ASCII temp paths used here.
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The template's entries come first in their fixed order, and content.xml is appended after them.
TEST(ODSExporter, GridPackageHoldsTheTemplateThenTheContent) {
    TempFolder folder;
    const std::string path = folder.File("Stories.ods");
    ODSExporter writer;
    RecordedProgress progress;
    writer.SetProgressCtrl(&progress);
    ASSERT_TRUE(writer.ExportGrid(SampleGrid(), Wide(path), u"Resources & Budget", u"", u"Alpha -> Stories"));

    const std::vector<std::string> expected{"mimetype",
                                            "Configurations2/accelerator/current.xml",
                                            "Configurations2/floater/",
                                            "Configurations2/images/Bitmaps/",
                                            "Configurations2/menubar/",
                                            "Configurations2/popupmenu/",
                                            "Configurations2/progressbar/",
                                            "Configurations2/statusbar/",
                                            "Configurations2/toolbar/",
                                            "META-INF/manifest.xml",
                                            "meta.xml",
                                            "Pictures/",
                                            "settings.xml",
                                            "styles.xml",
                                            "Thumbnails/thumbnail.png",
                                            "content.xml"};
    EXPECT_EQ(ZipNames(path), expected);
    // The mimetype is stored uncompressed at the very start, where readers look for it.
    EXPECT_EQ(ReadFile(path).substr(30, 8 + 46), "mimetypeapplication/vnd.oasis.opendocument.spreadsheet");
    // The manifest names the picture even though a grid package holds no Pictures entry.
    EXPECT_NE(ZipEntry(path, "META-INF/manifest.xml").find("Pictures/graphimage.png"), std::string::npos);

    const std::string content = ZipEntry(path, "content.xml");
    EXPECT_TRUE(XmlLintAccepts(content, folder.Path()));
    EXPECT_NE(content.find("table:name=\"Resources &amp; Budget\""), std::string::npos);
    EXPECT_NE(content.find("<text:p>Alpha -&gt; Stories</text:p>"), std::string::npos);
    // The bell character of SampleGrid is dropped from its cell while the rest of the text is
    // kept.
    EXPECT_EQ(content.find("bell\x07"), std::string::npos);
    EXPECT_NE(content.find("<text:p>bell</text:p>"), std::string::npos);
    // Title, the empty row, then the header row of the grid.
    EXPECT_LT(content.find("Alpha -&gt; Stories"), content.find("table:number-columns-repeated=\"3\""));
    EXPECT_LT(content.find("table:number-columns-repeated=\"3\""), content.find("<text:p>Story</text:p>"));
    // For this 4-row, 3-column grid the range is 9, and every step is taken.
    EXPECT_EQ(progress.upper, 4 + 3 + 2);
    EXPECT_EQ(progress.steps, progress.upper);
}

// The picture follows content.xml as the last entry and is byte-identical to the chart's PNG.
TEST(ODSExporter, ChartSheetHoldsThePictureUnderTheTitleRows) {
    TempFolder folder;
    const std::string path = folder.File("Track.ods");
    ODSExporter writer;
    RecordedProgress progress;
    writer.SetProgressCtrl(&progress);
    SampleChart chart(TinyPng());
    ASSERT_TRUE(writer.ExportChart(chart, Wide(path), u"Track Chart", u"Work Type: Development",
                                   u"A -> Track Chart"));
    EXPECT_EQ(progress.upper, 4);
    EXPECT_EQ(progress.steps, 4);
    const auto names = ZipNames(path);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "content.xml");
    EXPECT_EQ(names.back(), "Pictures/graphimage.png");
    const std::vector<unsigned char> png = TinyPng();
    EXPECT_TRUE(ZipEntry(path, "Pictures/graphimage.png") == std::string(png.begin(), png.end()));
    const std::string content = ZipEntry(path, "content.xml");
    EXPECT_TRUE(XmlLintAccepts(content, folder.Path()));
    // RenderToPng's 21.16666666666 cm is written as 21.1666667cm, which is seven decimals.
    EXPECT_NE(content.find("svg:width=\"21.1666667cm\" svg:height=\"10.5cm\""), std::string::npos);
    EXPECT_NE(content.find("style:column-width=\"2.267cm\""), std::string::npos);
    EXPECT_LT(content.find("Work Type: Development"), content.find("<draw:frame"));
}

TEST(ODSExporter, FailuresLeaveTheOldFileAsItWas) {
    TempFolder folder;
    const std::string path = folder.File("old.ods");
    WriteFile(path, "the old export");
    ODSExporter writer;

    // A chart that renders no PNG bytes makes the export return false.
    SampleChart empty({});
    EXPECT_FALSE(writer.ExportChart(empty, Wide(path), u"Chart", u"", u"T"));
    EXPECT_EQ(ReadFile(path), "the old export");

    // A full disk: writes beyond a limit fail, in the template copy, in the
    // content entry or in the closing directory.
    ASSERT_TRUE(writer.ExportGrid(SampleGrid(), Wide(folder.File("whole.ods")), u"Sheet", u"", u"T"));
    const auto whole = static_cast<rlim_t>(std::filesystem::file_size(folder.File("whole.ods")));
    std::filesystem::remove(folder.File("whole.ods"));
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // 1000 and 4200 cut the write early, while whole - 1 fails only on the finished file's last
    // byte. Each limit is lifted again before the checks.
    for (rlim_t limit : {rlim_t{1000}, rlim_t{4200}, whole - 1}) {
        rlimit small = saved;
        small.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &small);
        const bool written = writer.ExportGrid(SampleGrid(), Wide(path), u"Sheet", u"", u"T");
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(written) << limit;
        EXPECT_TRUE(ReadFile(path) == "the old export") << limit;
    }
    // No temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

    // A path inside a folder that does not exist also returns false instead of throwing.
    EXPECT_FALSE(writer.ExportGrid(SampleGrid(), Wide(folder.File("missing/x.ods")), u"S", u"", u"T"));
}

// The expected CSV is the same one the Excel writer must produce.
TEST(ODSExporter, LibreOfficeReadsTheGridBack) {
    KM_REQUIRE_SOFFICE();
    TempFolder folder;
    const std::string path = folder.File("Stories.ods");
    ODSExporter writer;
    ASSERT_TRUE(writer.ExportGrid(SampleGrid(), Wide(path), u"Stories", u"Filter: Open",
                                  u"Alpha -> Sprint 3 -> Stories"));
    EXPECT_EQ(SofficeCsv(path, folder.Path()),
              "Alpha -> Sprint 3 -> Stories,,\n"
              "Filter: Open,,\n"
              ",,\n"
              "Story,Done,Estimate\n"
              "=1+1,45%,42\n"
              "-fix,@x,R&D <ü> €\n"
              "12.5,bell,\n");
}

}  // namespace
}  // namespace km
