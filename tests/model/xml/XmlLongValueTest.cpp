// A file with a value, text or comment too long for the streaming parser is
// read again through libxml2's pull parser: it must give what the streaming
// read gives, byte for byte once written again, for a project of any size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/GzipStream.h"
#include "generator/ProjectGenerator.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/xml/XMLSerializer.h"
#include "model/xml/XmlStreamReader.h"

namespace km {
namespace {

struct Outcome {
    bool ok = false;
    int code = -1;
    std::string text;
    std::string indented;
};

// longNodeBytes 0: the usual threshold.
Outcome Load(const std::string& bytes, uint64_t longNodeBytes) {
    SetXmlLongNodeBytes(longNodeBytes);
    Outcome outcome;
    Project project;
    XMLSerializer serializer(&project);
    const ReadResult read = serializer.LoadBytes(bytes);
    outcome.ok = read.ok;
    outcome.code = read.code;
    SetXmlLongNodeBytes(0);
    if (outcome.ok) {
        EXPECT_TRUE(serializer.Text(false, outcome.text));
        EXPECT_TRUE(serializer.Text(true, outcome.indented));
    }
    return outcome;
}

std::string Long(const std::string& unit, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += unit;
    return out;
}

// Unknown content of every kind at several levels, around values long
// enough to send the file to the tree once the threshold is lowered.
std::string FileWithLongValues(const std::string& projectAttributes) {
    const std::string value = Long("a &amp; b &gt; c&#10;\xC3\xA9 ", 200);
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE kestrelmonde>
<!-- before the root -->
<?tool before?>
<kestrelmonde future="1" xmlns:q="urn:q">
  <!-- first -->
  <project id="{00000000-0000-0000-0000-000000000001}" )" +
           projectAttributes + R"( name="P" q:mark="m" type="XP">
    <plugin a="1"></plugin><empty/><q:el q:z="2"><inner>text &lt; more</inner>  <e/></q:el>
    <def xmlns="urn:d"><x></x></def>
    <mixed>a <b/> c <!--k--> <![CDATA[ <raw> ]]> </mixed>
    <longText>)" +
           value + R"(</longText>
    <!--)" +
           Long("- comment > ", 300) + R"(-->
    <user login="u1"/>
    <iteration id="{00000000-0000-0000-0000-0000000000A1}" name="It" colour="red" trackDate="1772589600">
      <workDay date="1772503200"/><workDay date="1772589600"/>
      <?iteration pi?>
      <resource name="Ann" hat="blue"><trackedDay index="0" quantity="0.5"/><note></note></resource>
      <story id="{00000000-0000-0000-0000-0000000000B1}" shortName="S" mood="ok" description=")" +
           value + R"(">
        <rtf data=")" +
           Long("QUJD", 1000) + R"("/>
        <attachment><![CDATA[)" +
           Long("x]y>", 500) + R"(]]></attachment>
        <task id="{00000000-0000-0000-0000-0000000000C1}" name="T1" flavour="sweet" description=")" +
           value + R"("><sub></sub><day index="0" done="3"/><assignedTo name="Ann"/></task>
      </story>
      <after/>
    </iteration>
    <!-- last -->
  </project>
  <sibling/>
</kestrelmonde>
<!-- after the root -->
)";
}

TEST(XmlLongValues, ThePullParserReadsWhatTheStreamReads) {
    struct Case {
        const char* name;
        std::string file;
    };
    const std::string good = FileWithLongValues("");
    const Case cases[] = {
        {"plain", good},
        {"newer version", FileWithLongValues("xmlVersion=\"2\"")},
        {"broken after the long values", good.substr(0, good.size() - 40)},
    };
    for (const Case& c : cases) {
        for (const bool compress : {false, true}) {
            std::string bytes = c.file;
            if (compress) {
                ASSERT_TRUE(DeflateGzip(c.file, bytes));
            }
            const Outcome streamed = Load(bytes, 0);
            const Outcome tree = Load(bytes, 1024);
            EXPECT_EQ(streamed.ok, tree.ok) << c.name << compress;
            EXPECT_EQ(streamed.code, tree.code) << c.name << compress;
            EXPECT_EQ(streamed.text, tree.text) << c.name << compress;
            EXPECT_EQ(streamed.indented, tree.indented) << c.name << compress;
        }
    }
    const Outcome read = Load(good, 1024);
    ASSERT_TRUE(read.ok);
    for (const char* kept : {"<plugin a=\"1\"></plugin>", "<empty/>", "<note></note>", "<sub></sub>",
                             "<x></x>", "<!-- before the root -->", "<?iteration pi?>", "q:mark=\"m\"",
                             "<![CDATA[x]y>", "<after/>", "<!-- after the root -->"})
        EXPECT_NE(std::string::npos, read.indented.find(kept)) << kept;
    EXPECT_EQ(0, Load(good, 0).code);
    EXPECT_EQ(998, Load(cases[1].file, 1024).code);
}

TEST(XmlLongValues, NodesAcrossTheParsersPiecesReadAsThePullParserReadsThem) {
    // The push parser is handed the text in pieces of 64 KiB: a value, a
    // comment, a CDATA section or a text full of '>' that a piece ends in
    // must wait for the next piece, not end the read.
    const std::string filler = Long("a>b&gt;c ", 12000);
    const std::string head =
        R"(<?xml version="1.0" encoding="UTF-8"?><kestrelmonde><project id="{00000000-0000-0000-0000-000000000001}">)";
    const std::string tail = "<user login=\"u\"/></project></kestrelmonde>";
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"value", head + "<plugin v=\"" + filler + "\"/>" + tail},
        {"comment", head + "<!--" + filler + "-->" + tail},
        {"cdata", head + "<x><![CDATA[" + filler + "]]></x>" + tail},
        {"text", head + "<x>" + filler + "</x>" + tail},
        {"description",
         R"(<?xml version="1.0"?><kestrelmonde><project id="{00000000-0000-0000-0000-000000000001}"><iteration id="{00000000-0000-0000-0000-0000000000A1}"><story id="{00000000-0000-0000-0000-0000000000B1}" description=")" +
             filler + R"("/></iteration></project></kestrelmonde>)"},
    };
    for (const Case& c : cases) {
        ASSERT_GT(c.file.size(), size_t{100} << 10) << c.name;
        const Outcome pushed = Load(c.file, 0);
        const Outcome pulled = Load(c.file, 1024);
        ASSERT_TRUE(pushed.ok) << c.name;
        EXPECT_TRUE(pulled.ok) << c.name;
        // Compared whole, but told briefly: the texts run to megabytes.
        const auto differ =
            std::mismatch(pulled.text.begin(), pulled.text.end(), pushed.text.begin(), pushed.text.end());
        EXPECT_TRUE(pulled.text == pushed.text)
            << c.name << ": the texts differ from byte " << (differ.first - pulled.text.begin())
            << ", near \"" << pushed.text.substr(static_cast<size_t>(differ.second - pushed.text.begin()), 60)
            << "\"";
        EXPECT_GT(pushed.text.size(), size_t{100} << 10) << c.name;  // the long node is kept
    }
}

TEST(XmlLongValues, AProjectWithAPictureInADescriptionOpens) {
    // Thousands of tasks' days beside a 12 MB description (a photo as Base64
    // in a story's text): once read through a tree of the whole file, which
    // its budget refused for a project of this size.
    bench::GeneratorOptions options;
    options.iterations = 24;
    options.storiesPerIteration = 10;
    options.tasksPerStory = 10;
    options.workDays = 30;
    std::unique_ptr<Project> project = bench::GenerateProject(options);
    // As a read settles it.
    for (const auto& iteration : project->iterations) {
        for (const auto& story : iteration->stories) {
            for (const auto& task : story->tasks)
                task->workType = task->workType != 0 ? task->workType : 2;
        }
    }
    std::string& description = project->iterations[3]->stories[4]->description;
    description.resize(size_t{12} << 20);
    for (size_t i = 0; i < description.size(); ++i)
        description[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[i * 7919 % 64];
    XMLSerializer written(project.get());
    std::string plain;
    ASSERT_TRUE(written.Text(false, plain));
    EXPECT_GT(plain.size() - description.size(), size_t{2} << 20);
    std::string compressed;
    ASSERT_TRUE(DeflateGzip(plain, compressed));

    Project loaded;
    XMLSerializer serializer(&loaded);
    const ReadResult read = serializer.LoadBytes(compressed);
    ASSERT_TRUE(read) << read.code << ": " << read.text;
    EXPECT_EQ(description, loaded.iterations[3]->stories[4]->description);
    std::string again;
    ASSERT_TRUE(serializer.Text(false, again));
    EXPECT_EQ(plain, again);
}

// Ordinary log lines of size bytes, as a user pastes them into a story:
// they compress far better than the 8 to 1 that unknown content may.
std::string LogLines(size_t size) {
    std::string cycle;
    const char* levels[] = {"INFO ", "DEBUG", "WARN "};
    for (int i = 0; i < 64; ++i) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "2026-03-04 09:%02d:%02d.%03d %s [worker-%d] GET /api/stories/%d 200 in %d ms\n",
                      i / 60, i % 60, i * 37 % 1000, levels[i % 3], i % 8, 1000 + i * 7, i * 13 % 97);
        cycle += line;
    }
    std::string out;
    out.reserve(size + cycle.size());
    while (out.size() < size)
        out += cycle;
    out.resize(size);
    return out;
}

TEST(XmlLongValues, WhatTheProgramWritesOpensAgainHoweverLongItsValues) {
    // Values longer than the unknown content that a compressed file (or a
    // server copy) of their size may hold, and the plain file besides: a
    // value the model takes is bounded only by the inflated text's cap.
    // Such compressed files once saved well and then would not open.
    const std::string log = LogLines(size_t{35} << 20);
    const std::string rtf = "{\\rtf1\\ansi " + log + "}";
    struct Kind {
        const char* what;
        std::function<void(Project&)> set;
        std::function<bool(const Project&)> holds;
    };
    const auto story = [](const Project& p) -> Story& { return *p.iterations[0]->stories[0]; };
    const Kind kinds[] = {
        {"description", [&](Project& p) { story(p).description = log; },
         [&](const Project& p) { return story(p).description == log; }},
        {"name", [&](Project& p) { p.name = log; }, [&](const Project& p) { return p.name == log; }},
        {"rich text", [&](Project& p) { story(p).rtf.assign(rtf.begin(), rtf.end()); },
         [&](const Project& p) {
             return std::equal(rtf.begin(), rtf.end(), story(p).rtf.begin(), story(p).rtf.end());
         }},
    };
    enum class Form { Compressed, Plain, Server };
    const struct {
        const char* what;
        Form form;
    } forms[] = {{".kstz", Form::Compressed}, {".kstt", Form::Plain}, {"server form", Form::Server}};
    for (const Kind& kind : kinds) {
        for (const auto& form : forms) {
            SCOPED_TRACE(std::string(kind.what) + " in " + form.what);
            std::string bytes;
            {
                Project project;
                project.AddIteration("It")->AddStory("ST-1");
                kind.set(project);
                XMLSerializer written(&project);
                if (form.form == Form::Server) {
                    std::vector<uint8_t> packed;
                    ASSERT_TRUE(written.Compress(packed));
                    bytes.assign(packed.begin(), packed.end());
                } else {
                    ASSERT_TRUE(written.Dump(form.form == Form::Compressed, bytes));
                }
            }
            if (form.form != Form::Plain) {
                EXPECT_GT(log.size(), (size_t{32} << 20) + 8 * bytes.size());
            }
            Project read;
            XMLSerializer serializer(&read);
            const ReadResult result =
                form.form == Form::Server
                    ? serializer.Decompress(std::vector<uint8_t>(bytes.begin(), bytes.end()))
                    : serializer.LoadBytes(bytes);
            EXPECT_TRUE(result) << result.code << ": " << result.text;
            if (result) {
                EXPECT_TRUE(kind.holds(read));
            }
        }
    }
}

}  // namespace
}  // namespace km
