/*
 * Tests the XML project file: every field is saved and loaded in plain and gzip form, elements and
 * attributes the model does not know are kept, and values, bad documents and failures each read
 * into a fixed outcome. Loaded pairs a fresh project with a serializer made by NewDocument, and
 * LoadPath and LoadText fill it from a file or from text written to a temporary file. DocumentText
 * gives what a save through that same serializer would write. Many tests load a document, change
 * the model, then write through the same serializer; that is how they check that unknown content
 * and element order survive. External gzip and xmllint runs check the written files on their own.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/GuidText.h"
#include "model/xml/XMLSerializer.h"
#include "model/xml/XmlTestTools.h"
#include "model/xml/XmlTextOut.h"
#include "model/xml/XmlValues.h"

namespace km {
namespace {

using test::DocumentText;
using test::ReadBytes;
using test::Shell;
using test::TempDir;
using test::WriteBytes;

// The project is declared first, so it is built before the serializer that points at it and
// destroyed after it. code and ok keep -1 and false until a load fills them.
struct Loaded {
    std::unique_ptr<Project> project = std::make_unique<Project>();
    std::shared_ptr<XMLSerializer> serializer = XMLSerializer::NewDocument(project.get());
    int code = -1;
    bool ok = false;
    std::string why;
};

// No open file is handed over, so the serializer reads the path itself. The result is copied into
// plain fields so tests can check the code and the message.
Loaded LoadPath(const std::string& path) {
    Loaded loaded;
    const ReadResult read = loaded.serializer->LoadFile(path, nullptr);
    loaded.ok = read.ok;
    loaded.code = read.code;
    loaded.why = read.text;
    return loaded;
}

// The load finishes inside this call, before dir goes out of scope; only the loaded model and its
// serializer are returned.
Loaded LoadText(const std::string& text) {
    TempDir dir;
    WriteBytes(dir.File("p.kstt"), text);
    return LoadPath(dir.File("p.kstt"));
}

// The serializer has no loaded document, so the text is the project written from scratch.
std::string SaveText(Project& project) {
    auto serializer = XMLSerializer::NewDocument(&project);
    return DocumentText(*serializer);
}

// ---- Round trips ----

class XmlRoundTrip : public ::testing::TestWithParam<std::tuple<int32_t, bool>> {};

TEST_P(XmlRoundTrip, EveryFieldSurvivesSaveAndLoad) {
    // type picks one of the two project types, and compress picks the gzip .kstz form over plain
    // .kstt.
    const auto [type, compress] = GetParam();
    auto source = test::MakeXmlProject(type);
    auto writer = XMLSerializer::NewDocument(source.get());
    TempDir dir;
    const std::string path = dir.File(compress ? "p.kstz" : "p.kstt");
    ASSERT_TRUE(test::SaveProjectFile(*writer, path, compress));

    const std::string bytes = ReadBytes(path);
    if (compress) {
        // 0x1F 0x8B is the gzip magic number; gzip -t then checks the whole stream, and xmllint
        // checks the inflated XML.
        EXPECT_EQ("\x1F\x8B", bytes.substr(0, 2));
        EXPECT_EQ(0, Shell("gzip -t '" + path + "'"));
        EXPECT_EQ(0, Shell("gzip -dc '" + path + "' | xmllint --noout -"));
    } else {
        EXPECT_EQ("<?xml", bytes.substr(0, 5));
        EXPECT_EQ(0, Shell("xmllint --noout '" + path + "'"));
    }

    Loaded loaded = LoadPath(path);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(0, loaded.code);
    test::ExpectSameXmlProject(*source, *loaded.project);

    // Saving in place moves the rewritten groups behind the keyed elements
    // once; from then on a save of an unchanged project changes nothing.
    const std::string once = DocumentText(*loaded.serializer);
    EXPECT_EQ(once, DocumentText(*loaded.serializer));
    // The settled text also has exactly the size of a fresh write of the source project.
    EXPECT_EQ(DocumentText(*writer).size(), once.size());
}

// Four runs: both project types, each saved plain and compressed.
INSTANTIATE_TEST_SUITE_P(Modes, XmlRoundTrip, ::testing::Combine(::testing::Values(0, 1), ::testing::Bool()));

// The room a long value is given is the length it is written at.
TEST(XmlTextOut, EscapedAttributeLengthIsTheLengthWritten) {
    // The values mix characters the escaper turns into entities with ones it leaves alone,
    // including a two-byte UTF-8 letter and the empty string.
    for (const std::string value : {"", "plain", "<a> & \"b\"\r\n\t\xC3\xA9 '", "&&&&\n\n\"\""}) {
        std::string out;
        AppendEscapedAttribute(out, value);
        EXPECT_EQ(out.size(), EscapedAttributeLength(value)) << value;
    }
}

// The gzip tool does the compressing here, not the serializer, so the loader must accept a stream
// it did not write.
TEST(XMLSerializer, LoadsFilesCompressedByGzip) {
    auto source = test::MakeXmlProject(1);
    TempDir dir;
    WriteBytes(dir.File("p.kstt"), SaveText(*source));
    ASSERT_EQ(0, Shell("gzip -c '" + dir.File("p.kstt") + "' > '" + dir.File("p.kstz") + "'"));
    Loaded loaded = LoadPath(dir.File("p.kstz"));
    ASSERT_TRUE(loaded.ok);
    test::ExpectSameXmlProject(*source, *loaded.project);
}

TEST(XMLSerializer, LoadsFromAnOpenFileFromItsStart) {
    auto source = test::MakeXmlProject(0);
    TempDir dir;
    WriteBytes(dir.File("p.kstt"), SaveText(*source));
    std::FILE* file = std::fopen(dir.File("p.kstt").c_str(), "rb");
    ASSERT_NE(nullptr, file);
    // The handle is left 17 bytes in, yet the load must read the whole file from its first byte.
    std::fseek(file, 17, SEEK_SET);
    Project project;
    XMLSerializer serializer(&project);
    EXPECT_TRUE(serializer.LoadFile(dir.File("p.kstt"), file));
    // The test closes the handle itself after the load.
    std::fclose(file);
    test::ExpectSameXmlProject(*source, project);
}

// ---- Keeping what this version does not know ----

const char* kWithUnknowns = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- file comment -->
<kestrelmonde future="1">
  <project zeta="z" id="{00000000-0000-0000-0000-000000000001}" name="P" type="SCRUM" xmlVersion="1">
    <plugin><setting value="keep me"/></plugin>
    <iteration id="{00000000-0000-0000-0000-0000000000A1}" name="Gone"><extra/></iteration>
    <iteration id="{00000000-0000-0000-0000-0000000000A2}" name="Kept" colour="red" trackDate="1772589600">
      <workDay date="1772503200"/><workDay date="1772589600"/>
      <!-- iteration comment -->
      <resource name="Ann" hat="blue"><trackedDay index="0" quantity="0.5"/></resource>
      <resource name="Old"><note/></resource>
      <story id="{00000000-0000-0000-0000-0000000000B1}" shortName="S" mood="ok">
        <attachment href="x"/>
        <task id="{00000000-0000-0000-0000-0000000000C1}" name="T1" flavour="sweet"><sub/><day index="0" todo="3"/></task>
        <task id="{00000000-0000-0000-0000-0000000000C2}" name="T2"/>
      </story>
    </iteration>
  </project>
  <sibling/>
</kestrelmonde>
)";

TEST(XMLSerializer, UnknownContentSurvivesAndKeyedListsFollowTheModel) {
    Loaded loaded = LoadText(kWithUnknowns);
    ASSERT_TRUE(loaded.ok);
    Project& p = *loaded.project;
    ASSERT_EQ(2u, p.iterations.size());
    // Removes the iteration named Gone; its unknown <extra/> must go with it, while the unknown
    // content of the kept iteration stays.
    p.RemoveIteration(p.iterations[0].get());
    IterationPtr kept = p.iterations[0];
    ASSERT_EQ(2u, kept->resources->resources.size());
    EXPECT_EQ(0.5f, kept->resources->resources[0]->workDayManDays[0]);
    kept->resources->RemoveResource(kept->resources->resources[1].get());
    // Changes at every level, with a resource, a task, a story and an iteration removed or added,
    // so each keyed list is matched against the model.
    kept->resources->AddResource("Cy", 2, 10.0f);
    StoryPtr story = kept->stories[0];
    story->RemoveTask(story->tasks[1].get());
    story->AddTask()->name = "T3";
    kept->AddStory("S2");
    p.AddIteration("New");
    const std::string text = DocumentText(*loaded.serializer);

    for (const char* unknown :
         {"<!-- file comment -->", "future=\"1\"", "zeta=\"z\"", "<setting value=\"keep me\"/>",
          "colour=\"red\"", "<!-- iteration comment -->", "hat=\"blue\"", "mood=\"ok\"",
          "<attachment href=\"x\"/>", "flavour=\"sweet\"", "<sub/>", "<sibling/>"})
        EXPECT_NE(std::string::npos, text.find(unknown)) << unknown;
    // Everything under a removed object goes, its unknown children included.
    for (const char* removed : {"name=\"Gone\"", "<extra/>", "name=\"Old\"", "<note/>", "name=\"T2\""})
        EXPECT_EQ(std::string::npos, text.find(removed)) << removed;
    // Known attributes keep their places, missing ones follow the others.
    EXPECT_NE(std::string::npos,
              text.find("<project zeta=\"z\" id=\"{00000000-0000-0000-0000-000000000001}\" "
                        "name=\"P\" type=\"SCRUM\" xmlVersion=\"1\" version=\"1400\""));
    // Matched elements keep their places; new ones come after everything.
    EXPECT_LT(text.find("<plugin>"), text.find("name=\"Kept\""));
    // New objects are written after the matched elements of their list, never before them.
    EXPECT_LT(text.find("name=\"Kept\""), text.find("name=\"New\""));
    EXPECT_LT(text.find("name=\"T1\""), text.find("name=\"T3\""));
    EXPECT_LT(text.find("<task id=\"{00000000-0000-0000-0000-0000000000C1}\""),
              text.find("shortName=\"S2\""));
    EXPECT_LT(text.find("hat=\"blue\""), text.find("name=\"Cy\""));

    // And the result reads back into the same model.
    Project again;
    XMLSerializer reader(&again);
    // The merged text must still read into the edited model.
    ASSERT_TRUE(reader.LoadBytes(DocumentText(*loaded.serializer)));
    test::ExpectSameXmlProject(p, again);
}

TEST(XMLSerializer, ManyIterationsKeepTheirOrderAndWhatFollowsEach) {
    // More iterations than are written side by side at once.
    const auto idOf = [](int i) {
        char id[64];
        // %012d zero-pads i + 1 to twelve digits, which fills the last group of the braced GUID;
        // for i = 36 that group is 000000000037.
        std::snprintf(id, sizeof(id), "{00000000-0000-0000-0000-%012d}", i + 1);
        return std::string(id);
    };
    std::string file = "<kestrelmonde><project type=\"XP\">";
    constexpr int kCount = 37;
    for (int i = 0; i < kCount; ++i) {
        const std::string id = idOf(i);
        file += "<iteration id=\"" + id + "\" name=\"I" + std::to_string(i) +
                "\"><workDay date=\"1772503200\"/><story id=\"" + id + "\"><task id=\"" + id +
                "\"/></story></iteration><after n=\"" + std::to_string(i) + "\"/>";
    }
    file += "</project></kestrelmonde>";
    Loaded loaded = LoadText(file);
    ASSERT_TRUE(loaded.ok);
    // The plain and the indented output must both keep each <after> right behind its own
    // iteration.
    for (const bool indent : {false, true}) {
        std::string text;
        ASSERT_TRUE(loaded.serializer->Text(indent, text));
        const std::string between = indent ? "\n    " : "";
        size_t at = 0;
        for (int i = 0; i < kCount; ++i) {
            const std::string n = std::to_string(i);
            // Each search starts at the previous match, so the iterations must appear in file
            // order; the expected text also shows no="0" written right after the id.
            const size_t name =
                text.find(between + "<iteration id=\"" + idOf(i) + "\" no=\"0\" name=\"I" + n + "\"", at);
            ASSERT_NE(std::string::npos, name) << i << indent;
            at = text.find("</iteration>" + between + "<after n=\"" + n + "\"/>", name);
            ASSERT_NE(std::string::npos, at) << i << indent;
            // No other iteration may start between this one's start tag and its closing tag, so no
            // iteration moves across the <after> siblings.
            EXPECT_EQ(std::string::npos, text.substr(name + between.size() + 1, at - name).find("<iteration"))
                << i << indent;
        }
        // The last closing tag matched is the final one in the text, so no extra iteration
        // follows.
        EXPECT_EQ(at, text.rfind("</iteration>"));
        // Reading the indented text back and writing it indented again must give the same bytes.
        if (indent) {
            // The layout is what a fresh read and write gives again.
            Loaded again = LoadText(text);
            ASSERT_TRUE(again.ok);
            std::string second;
            ASSERT_TRUE(again.serializer->Text(true, second));
            EXPECT_EQ(text, second);
        }
    }
}

TEST(XMLSerializer, ObjectsSharingAnIdKeepAnElementEach) {
    // A hand-edited file with a repeated task id: saving must lose neither.
    const std::string text = R"(<?xml version="1.0"?><kestrelmonde><project><iteration><story>
        <task id="{00000000-0000-0000-0000-0000000000C1}" name="first"/>
        <task id="{00000000-0000-0000-0000-0000000000C1}" name="second"/>
        </story></iteration></project></kestrelmonde>)";
    Loaded loaded = LoadText(text);
    ASSERT_TRUE(loaded.ok);
    Story& story = *loaded.project->iterations[0]->stories[0];
    ASSERT_EQ(2u, story.tasks.size());
    // Only the second of the two same-id tasks is edited; after the save and a new read, the edit
    // must sit on the second element and the first must be unchanged.
    story.tasks[1]->name = "second, edited";
    Project again;
    XMLSerializer reader(&again);
    ASSERT_TRUE(reader.LoadBytes(DocumentText(*loaded.serializer)));
    const Story& read = *again.iterations[0]->stories[0];
    ASSERT_EQ(2u, read.tasks.size());
    EXPECT_EQ("first", read.tasks[0]->name);
    EXPECT_EQ("second, edited", read.tasks[1]->name);
}

TEST(XMLSerializer, RewrittenGroupsAndTheSelectedNodeChain) {
    auto project = test::MakeXmlProject(0);
    auto serializer = XMLSerializer::NewDocument(project.get());
    // New users, a new selected path and empty rich text make the writer rebuild those groups from
    // the model instead of keeping the old elements.
    project->user = {"only"};
    project->selectedNode = {"A", "B"};
    project->iterations[0]->stories[0]->rtf.clear();
    const std::string text = DocumentText(*serializer);
    // The selected path nests one element per name, the first name outermost.
    EXPECT_NE(std::string::npos,
              text.find("<selectedNode name=\"A\"><selectedNode name=\"B\"/></selectedNode>"));
    // Once the users are rewritten, the earlier user's login must be gone.
    EXPECT_EQ(std::string::npos, text.find("login=\"u1\""));
    // Empty rich text writes no rtf element at all.
    EXPECT_EQ(std::string::npos, text.find("<rtf "));
}

// ---- Results of a read ----

TEST(XMLSerializer, ReadResults) {
    // A failure says where and why beside its code: the parser's line and
    // complaint, or what the reader missed or refused.
    struct Case {
        const char* text;
        bool ok;
        int code;
        const char* why;
    };
    // 996 marks a document that cannot be read as a project, and 998 one whose xmlVersion is newer
    // than 1. The version attribute is not checked, so 9999 loads. " +17x" reads as 17, with the
    // spaces and the sign taken and the junk dropped, while "abc", 0 and -1 are not newer and
    // load.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><kestrelmonde/>", false, 996, "no <project> element"},
        {"<?xml version=\"1.0\"?><other><project/></other>", false, 996,
         "the root element is <other>, not <kestrelmonde>"},
        {"<?xml version=\"1.0\"?><kestrelmonde><project/><project/></kestrelmonde>", false, 996,
         "a second <project> element"},
        {"<?xml version=\"1.0\"?><kestrelmonde><project", false, 996, "line 1: "},
        {"not xml at all", false, 996, "line 1: "},
        {"", false, 996, "the file is empty"},
        {"<?xml version=\"1.0\"?><kestrelmonde><project xmlVersion=\"2\" name=\"n\"/></kestrelmonde>", false,
         998, "xmlVersion 2 is newer than 1"},
        {"<?xml version=\"1.0\"?><kestrelmonde><project xmlVersion=\" +17x\"/></kestrelmonde>", false, 998,
         "is newer than 1"},
        {"<?xml version=\"1.0\"?><kestrelmonde><project xmlVersion=\"1\" version=\"9999\"/></kestrelmonde>",
         true, 0, ""},
        {"<?xml version=\"1.0\"?><kestrelmonde><project xmlVersion=\"0\"/></kestrelmonde>", true, 0, ""},
        {"<?xml version=\"1.0\"?><kestrelmonde><project xmlVersion=\"-1\"/></kestrelmonde>", true, 0, ""},
        {"<?xml version=\"1.0\"?><kestrelmonde><project xmlVersion=\"abc\"/></kestrelmonde>", true, 0, ""},
        {"<?xml version=\"1.0\"?><kestrelmonde><project/></kestrelmonde>", true, 0, ""},
    };
    for (const Case& c : cases) {
        Loaded loaded = LoadText(c.text);
        EXPECT_EQ(c.ok, loaded.ok) << c.text;
        EXPECT_EQ(c.code, loaded.code) << c.text;
        if (c.ok)
            EXPECT_EQ(loaded.why, "") << c.text;
        else
            EXPECT_NE(loaded.why.find(c.why), std::string::npos) << c.text << " -> " << loaded.why;
        // A failed read leaves nothing half-loaded in the model.
        if (!c.ok) {
            EXPECT_TRUE(loaded.project->name.empty());
            EXPECT_TRUE(loaded.project->iterations.empty());
        }
    }
}

TEST(XMLSerializer, AFailedReadLeavesAnEmptyProjectThatWritesAsSuch) {
    TempDir dir;
    // A path that does not exist gives code 996 with a message of its own, not a parser complaint.
    Loaded missing = LoadPath(dir.File("none.kstt"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(996, missing.code);
    EXPECT_EQ("the file could not be read", missing.why);

    // Starts with the gzip magic number but holds no valid stream.
    Loaded garbage = LoadText("\x1F\x8B garbage that is no gzip stream");
    EXPECT_EQ(996, garbage.code);
    EXPECT_FALSE(garbage.why.empty());
    // After the failure the serializer writes its project as a new document, with a new root and
    // project element.
    garbage.project->name = "fresh";
    EXPECT_NE(std::string::npos, DocumentText(*garbage.serializer).find("<kestrelmonde><project id="));

    // Two project elements: the write replaces the whole root.
    Loaded twice = LoadText("<?xml version=\"1.0\"?><kestrelmonde><project/><project/><x/></kestrelmonde>");
    // With no single project element to match, nothing from the old root is kept.
    EXPECT_EQ(std::string::npos, DocumentText(*twice.serializer).find("<x/>"));
}

// ---- Value forms ----

TEST(XMLSerializer, AttributeValuesAsTheyAreRead) {
    const std::string text = R"(<?xml version="1.0"?><kestrelmonde>
      <project type="scrum" passwordHash="" serverTimestamp="4294967301">
        <user login="a"/><user login="a"/><email address="m"/><email address="m"/>
        <workType id="0" name="Renamed" trackable="1"/><workType id="9" name="Nine" trackable="1"/>
        <iteration>
          <passedDay id="2" openedBugs="7"/><passedDay id="0" openedBugs="9"/><passedDay id="3" openedBugs="9"/>
          <workDay date="1772503200"/><workDay date="1772589600"/><workDay date="1772676000"/>
          <resource name="R"><trackedDay index="5" quantity="9"/><trackedDay index="-1" quantity="9"/>
            <trackedDay index="1" quantity="  2.5e0xyz"/></resource>
          <story><task workType="0" coding="true" estimation="4"><day index="1" done="1.5"/><day index="2" done="9"/>
              <day index="-1" done="9"/><assignedTo name="x"/><assignedTo name="y"/><assignedTo name="z"/></task>
            <task workType="0" coding="false"/><task workType="0"/><task workType="5" coding="false"/>
            <task workType="0" coding="TRUE"/><task workType="0" coding="1"/><task workType="0" coding="yes"/>
          </story>
        </iteration>
      </project></kestrelmonde>)";
    Loaded loaded = LoadText(text);
    ASSERT_TRUE(loaded.ok);
    const Project& p = *loaded.project;
    // Lowercase "scrum" reads as type 0, not as type 1.
    EXPECT_EQ(0, p.type);
    // An empty hash reads as 0, and a timestamp past 32 bits keeps its full 64-bit value.
    EXPECT_EQ(0, p.passwordHash);
    EXPECT_EQ(4294967301LL, p.serverTimestamp);
    // Repeated users and repeated emails collapse to one each.
    EXPECT_EQ(std::vector<std::string>{"a"}, p.user);
    EXPECT_EQ(std::vector<std::string>{"m"}, p.email);
    WorkType workType;
    // The file does not rename work type 0, while the unknown id 9 is added with its name.
    ASSERT_TRUE(p.workTypes->GetById(0, workType));
    EXPECT_NE("Renamed", workType.name);
    ASSERT_TRUE(p.workTypes->GetById(9, workType));
    EXPECT_EQ("Nine", workType.name);
    const Iteration& it = *p.iterations[0];
    // An iteration read from a file is not new.
    EXPECT_TRUE(it.isNew == false);
    const Task& first = *it.stories[0]->tasks[0];
    EXPECT_EQ(1, first.workType);
    // trackDate 0: nothing has passed, so no day reads.
    EXPECT_TRUE(first.days.empty());
    // Only the first two assignees are kept, and z is dropped.
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), first.assignedTo);
    std::vector<int32_t> types;
    for (const auto& task : it.stories[0]->tasks)
        types.push_back(task->workType);
    // A task's workType 0 becomes 1 when coding is "true", "TRUE" or "1", and 2 otherwise
    // ("false", missing or "yes"); a nonzero type such as 5 stays as it is.
    EXPECT_EQ((std::vector<int32_t>{1, 2, 2, 5, 1, 1, 2}), types);
    const Resource& r = *it.resources->resources[0];
    // The iteration has three work days, so trackedDay 5 and -1 are ignored and those days keep 1.
    // Index 1 reads "  2.5e0xyz" as 2.5: the leading spaces are skipped and the trailing junk is
    // dropped.
    EXPECT_EQ((std::vector<float>{1, 2.5f, 1}), r.workDayManDays);
}

TEST(XMLSerializer, DayElementsAgainstThePassedDays) {
    for (const char* type : {"XP", "SCRUM"}) {
        const std::string text = std::string(R"(<?xml version="1.0"?><kestrelmonde><project type=")") + type +
                                 R"("><iteration trackDate="1772589600">
              <passedDay id="2" openedBugs="7" closedChanges="3"/><passedDay id="3" openedBugs="9"/>
              <story><task estimation="4"><day index="1" done="1.5" doneDuringDay="0.5" todo="2"/>
                <day index="2" done="9"/><day index="-1" done="9"/></task></story>
              <workDay date="1772503200"/><workDay date="1772589600"/><workDay date="1772676000"/>
            </iteration></project></kestrelmonde>)";
        Loaded loaded = LoadText(text);
        ASSERT_TRUE(loaded.ok);
        const Iteration& it = *loaded.project->iterations[0];
        // trackDate equals the second work day's date, so two days have passed, at indices 0 and
        // 1.
        ASSERT_EQ(2, it.GetPassedDayCount());
        // passedDay id 2 lands at index 1; id 3 lies past the passed days and is dropped, so index
        // 0 stays 0.
        EXPECT_EQ((std::vector<int32_t>{0, 7}), it.passedDays->openedBugs);
        EXPECT_EQ((std::vector<int32_t>{0, 3}), it.passedDays->closedChanges);
        const Task& task = *it.stories[0]->tasks[0];
        if (std::string(type) == "XP")
            EXPECT_EQ((std::vector<TaskDayRecord>{{0, 0, 4}, {1.5f, 0, 4}}), task.days);
        else
            EXPECT_EQ((std::vector<TaskDayRecord>{{0, 0, 4}, {0, 0.5f, 2}}), task.days);
    }
}

TEST(XmlValues, NumbersAreWrittenTheSameUnderEveryLocale) {
    // German uses a decimal comma, so a writer that followed the locale would print 0,5; the
    // expected texts all use a point.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    XmlNumberText text;
    // A real is written as the float widened to double with 15 significant digits, so 0.1f shows
    // its binary error.
    EXPECT_STREQ("0.100000001490116", FormatXmlReal(0.1f, text));
    EXPECT_STREQ("0.5", FormatXmlReal(0.5f, text));
    EXPECT_STREQ("12.5", FormatXmlReal(12.5f, text));
    EXPECT_STREQ("0.00100000004749745", FormatXmlReal(0.001f, text));
    EXPECT_STREQ("9.99999974737875e-06", FormatXmlReal(1e-5f, text));
    // Whole numbers as "%.15g" writes them: plain up to 15 digits, then in
    // exponent form; zero keeps its sign.
    for (const auto& [value, written] :
         std::vector<std::pair<float, const char*>>{{2.0f, "2"},
                                                    {0.0f, "0"},
                                                    {-0.0f, "-0"},
                                                    {-7.0f, "-7"},
                                                    {1e14f, "100000000376832"},
                                                    {-16777216.0f, "-16777216"},
                                                    {1e15f, "999999986991104"},
                                                    {1e16f, "1.00000002725642e+16"},
                                                    {-1e16f, "-1.00000002725642e+16"},
                                                    {3e38f, "3.00000000549776e+38"}})
        EXPECT_STREQ(written, FormatXmlReal(value, text)) << value;
    EXPECT_STREQ("-2147483648", FormatXmlInt(INT32_MIN, text));
    EXPECT_EQ(0.1f, ParseXmlReal("0.100000001490116"));
    EXPECT_EQ(12.5f, ParseXmlReal(" +1.25e1junk"));
    // The comma ends the number, so "1,5" reads as 1.
    EXPECT_EQ(0.0f, ParseXmlReal("1,5") - 1.0f);
    // Infinity, NaN and underflow read as 0, and overflow clamps to the largest float.
    EXPECT_EQ(0.0f, ParseXmlReal("inf"));
    EXPECT_EQ(0.0f, ParseXmlReal("nan"));
    EXPECT_EQ(0.0f, ParseXmlReal("1e-999"));
    EXPECT_EQ(3.40282347e38f, ParseXmlReal("1e999"));
    EXPECT_EQ(-17, ParseXmlInt(" \t-17abc"));
    EXPECT_EQ(0, ParseXmlInt("x1"));
    // Integers clamp to the range of their type instead of wrapping, for 32 and 64 bits alike.
    EXPECT_EQ(INT32_MAX, ParseXmlInt("99999999999999999999"));
    EXPECT_EQ(INT32_MIN, ParseXmlInt("-2147483648"));
    EXPECT_EQ(INT64_MIN, ParseXmlInt64("-99999999999999999999"));
    // The locale is restored before any skip; the checks above have already run in whichever
    // locale was set.
    std::setlocale(LC_ALL, saved.c_str());
    if (!german)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed; checked in the C locale only";
}

TEST(XmlValues, TextThatXmlCannotHoldStaysWellFormed) {
    auto project = test::MakeXmlProject(0);
    // The string is built in pieces so that the escape \x01 does not take the b after it as
    // another hex digit, and the NUL byte is appended as a character, where a C string literal
    // would end.
    const std::string nasty = std::string(
                                  "a\x01"
                                  "b") +
                              '\0' + "c\x1F\xED\xA0\x80\xEF\xBF\xBE\xFF" + "\t\r\n";
    project->name = nasty;
    project->iterations[0]->stories[0]->tasks[0]->description = "bell\x07";
    project->iterations[0]->resources->resources[0]->name = "Ann\x02";
    auto serializer = XMLSerializer::NewDocument(project.get());
    TempDir dir;
    // xmllint confirms that the file is well-formed XML despite the control bytes.
    ASSERT_TRUE(test::SaveProjectFile(*serializer, dir.File("p.kstt"), false));
    EXPECT_EQ(0, Shell("xmllint --noout '" + dir.File("p.kstt") + "'"));
    Loaded loaded = LoadPath(dir.File("p.kstt"));
    ASSERT_TRUE(loaded.ok);
    // Tab, CR and LF come back unchanged. Each other control byte comes back as a three-byte
    // printable character, and each byte XML can't hold as the replacement character, five of them
    // here.
    EXPECT_EQ(
        "a\xE2\x90\x81"
        "b\xE2\x90\x80"
        "c\xE2\x90\x9F"
        "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\t\r\n",
        loaded.project->name);
    EXPECT_EQ("bell\xE2\x90\x87", loaded.project->iterations[0]->stories[0]->tasks[0]->description);
    // A second save of the same model finds the resource's element again.
    const std::string text = DocumentText(*serializer);
    // The replaced resource name appears exactly once, so the second save matched the old element
    // instead of adding another.
    const size_t first = text.find("name=\"Ann\xE2\x90\x82\"");
    ASSERT_NE(std::string::npos, first);
    EXPECT_EQ(std::string::npos, text.find("name=\"Ann\xE2\x90\x82\"", first + 1));
}

// ---- Hostile input ----

TEST(XMLSerializer, HostileDocumentsEndInAResult) {
    // Many work days against many empty tasks would ask for far more day
    // records than the document holds.
    std::string calendar;
    // The work days are one day (86400 seconds) apart. With trackDate 2000000000 about 2634 of
    // them have passed, which across 20000 tasks would be about 52.7 million day records.
    for (int k = 0; k < 20000; ++k)
        calendar += "<workDay date=\"" + std::to_string(1772503200LL + 86400LL * k) + "\"/>";
    std::string tasks;
    for (int k = 0; k < 20000; ++k)
        tasks += "<task/>";
    Loaded amplified =
        LoadText("<?xml version=\"1.0\"?><kestrelmonde><project><iteration trackDate=\"2000000000\">" +
                 calendar + "<story>" + tasks + "</story></iteration></project></kestrelmonde>");
    // The read ends in the 996 failure with an empty model instead of building those records.
    EXPECT_FALSE(amplified.ok);
    EXPECT_EQ(996, amplified.code);
    EXPECT_TRUE(amplified.project->iterations.empty());

    // Entity declarations are refused before they can expand.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE k [<!ENTITY a \"aaaaaaaaaa\">";
    // Each of the ten further entities repeats the one before it ten times, so &k; would expand to
    // a hundred billion characters.
    for (char c = 'b'; c <= 'k'; ++c)
        laughs += std::string("<!ENTITY ") + c + " \"&" + char(c - 1) + ";&" + char(c - 1) + ";&" +
                  char(c - 1) + ";&" + char(c - 1) + ";&" + char(c - 1) + ";&" + char(c - 1) + ";&" +
                  char(c - 1) + ";&" + char(c - 1) + ";&" + char(c - 1) + ";&" + char(c - 1) + ";\">";
    laughs += "]><kestrelmonde><project name=\"&k;\">&k;</project></kestrelmonde>";
    Loaded expanded = LoadText(laughs);
    EXPECT_EQ(996, expanded.code);

    // Deep nesting inside an unknown element loads, saves and frees.
    std::string deep = "<?xml version=\"1.0\"?><kestrelmonde><project name=\"d\">";
    // A hundred thousand nested elements inside the project, none of them known to the model.
    for (int k = 0; k < 100000; ++k)
        deep += "<n>";
    for (int k = 0; k < 100000; ++k)
        deep += "</n>";
    deep += "</project></kestrelmonde>";
    Loaded nested = LoadText(deep);
    ASSERT_TRUE(nested.ok);
    std::string dump;
    // Dump walks the whole kept tree of the loaded document.
    EXPECT_TRUE(nested.serializer->Dump(true, dump));
}

TEST(XMLSerializer, LongValuesLoadAgain) {
    // A story whose rich text holds pictures can pass the parser's usual
    // ten-megabyte limit for one value; the file must still load.
    auto project = test::MakeXmlProject(1);
    // Only the 11 MiB description passes that limit; the 9 MiB rich text stays under it.
    project->iterations[0]->stories[0]->rtf.assign(size_t{9} << 20, 'x');
    project->iterations[0]->stories[0]->tasks[0]->description.assign(size_t{11} << 20, 'y');
    auto serializer = XMLSerializer::NewDocument(project.get());
    TempDir dir;
    ASSERT_TRUE(test::SaveProjectFile(*serializer, dir.File("p.kstz"), true));
    Loaded loaded = LoadPath(dir.File("p.kstz"));
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(project->iterations[0]->stories[0]->rtf, loaded.project->iterations[0]->stories[0]->rtf);
    // For the description only the size is compared, which is enough to show it was not cut short.
    EXPECT_EQ(size_t{11} << 20, loaded.project->iterations[0]->stories[0]->tasks[0]->description.size());
}

TEST(XMLSerializer, SavingOverAFileReplacesItWhole) {
    TempDir dir;
    const std::string path = dir.File("p.kstz");
    auto first = test::MakeXmlProject(0);
    auto serializer = XMLSerializer::NewDocument(first.get());
    ASSERT_TRUE(test::SaveProjectFile(*serializer, path, true));
    first->iterations.clear();
    // The second save writes a project with no iterations over the file the first save wrote.
    ASSERT_TRUE(test::SaveProjectFile(*serializer, path, true));
    Loaded loaded = LoadPath(path);
    ASSERT_TRUE(loaded.ok);
    EXPECT_TRUE(loaded.project->iterations.empty());
    // Counting the directory entries shows that the save left no side file beside the target.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                               std::filesystem::directory_iterator()));
}

}  // namespace
}  // namespace km

namespace km {
namespace {

TEST(XMLSerializerFixtures, SampleFilesLoad) {
    // KM_FIXTURES_DIR comes from the build; one fixture is plain, the other compressed, and the
    // two hold different project types.
    const std::string dir = std::string(KM_FIXTURES_DIR) + "/xml/";
    for (const char* name : {"project-xp.kstt", "project-scrum.kstz"}) {
        Loaded loaded = LoadPath(dir + name);
        ASSERT_TRUE(loaded.ok) << name;
        const Project& p = *loaded.project;
        EXPECT_EQ("Sample", p.name);
        EXPECT_EQ((std::vector<std::string>{"Sample", "Iteration 1"}), p.selectedNode);
        const Iteration& it = *p.iterations[0];
        EXPECT_EQ(2, it.GetPassedDayCount());
        EXPECT_EQ((std::vector<int32_t>{0, 2}), it.passedDays->openedChanges);
        const Task& task = *it.stories[0]->tasks[0];
        if (p.IsXP())
            EXPECT_EQ((std::vector<TaskDayRecord>{{2.5f, 0, 8}, {6, 0, 8}}), task.days);
        else
            EXPECT_EQ((std::vector<TaskDayRecord>{{0, 2.5f, 5.5f}, {0, 3.5f, 2}}), task.days);
        EXPECT_EQ("{\\rtf1 hello}", std::string(it.stories[0]->rtf.begin(), it.stories[0]->rtf.end()));
        EXPECT_EQ((std::vector<float>{1, 0.5f, 1}), it.resources->resources[0]->workDayManDays);
    }
}

TEST(XMLSerializerFixtures, AnIdThatIsNoGuidSettlesAfterOneSave) {
    // Found by fuzzing: such an element is recreated behind the rewritten
    // groups on the first save; later saves keep the layout.
    std::string text = ReadBytes(std::string(KM_FIXTURES_DIR) + "/xml/project-xp.kstt");
    // 38 is the length of a braced GUID, so exactly the id is replaced.
    text.replace(text.find("{6B29FC40-CA47-1067-B31D-00DD010662DC}"), 38, "{not a guid}");
    Loaded loaded = LoadText(text);
    ASSERT_TRUE(loaded.ok);
    // An id that is not a GUID reads as the nil id.
    EXPECT_TRUE(loaded.project->iterations[0]->stories[0]->id.IsNil());
    const std::string settled = DocumentText(*loaded.serializer);
    EXPECT_EQ(std::string::npos, settled.find("{not a guid}"));
    // A second write gives the same text, so the layout has settled.
    EXPECT_EQ(settled, DocumentText(*loaded.serializer));
}

}  // namespace
}  // namespace km

namespace km {
namespace {

TEST(XMLSerializer, GroupElementsComeOutAsIfWrittenAnew) {
    // Old day elements are reused for speed, yet the result is what removing
    // and re-creating them gives: the writer's attributes only, in order.
    std::string text = ReadBytes(std::string(KM_FIXTURES_DIR) + "/xml/project-xp.kstt");
    // 27 is the length of the original day element; the new one carries an attribute the writer
    // never writes.
    text.replace(text.find("<day index=\"0\" done=\"2.5\"/>"), 27,
                 "<day extra=\"x\" index=\"0\" done=\"2.5\"/>");
    Loaded loaded = LoadText(text);
    ASSERT_TRUE(loaded.ok);
    Task& task = *loaded.project->iterations[0]->stories[0]->tasks[0];
    // Editing day 1 makes the writer write the task's day elements again.
    task.days[1].done = 7;
    std::string saved = DocumentText(*loaded.serializer);
    EXPECT_NE(std::string::npos,
              saved.find("<day index=\"0\" done=\"2.5\"/><day index=\"1\" done=\"7\"/></task>"));
    EXPECT_EQ(std::string::npos, saved.find("extra="));

    loaded.project->type = 1;
    saved = DocumentText(*loaded.serializer);
    EXPECT_NE(std::string::npos, saved.find("<day index=\"1\" doneDuringDay=\"0\" todo=\"8\"/></task>"));
    EXPECT_EQ(std::string::npos, saved.find("done=\"7\""));
}

}  // namespace
}  // namespace km
