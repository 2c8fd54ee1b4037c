// The request envelope as it goes on the wire, and the reading of replies.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/SoapBase64.h"
#include "server/SoapEnvelopeWriter.h"
#include "server/SoapOperations.h"
#include "server/SoapReplyReader.h"

namespace km {
namespace {

// The fixed start of every request: the envelope with its four namespace declarations, up to the
// opening Body tag.
const std::string kEnvelopeStart =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\"><soap:Body>";

// Writes the operation looked up in the table. A refused write fails the expectation and yields an
// empty string.
std::string Write(SoapOperationId id, std::vector<SoapInValue> values) {
    std::string out;
    EXPECT_EQ(WriteSoapEnvelope(GetSoapOperation(id), values, out), S_OK);
    return out;
}

std::string Escaped(std::u16string_view text) {
    std::string out;
    AppendEscapedText(out, text);
    return out;
}

// Values are given in table order, one per in-parameter: for RemoveProject these are login,
// password, projectID and error. An empty string becomes an empty element, and SoapNil becomes a
// self-closing element with xsi:nil="1".
TEST(SoapEnvelopeWriter, WritesTheWholeRequestInTableOrder) {
    EXPECT_EQ(Write(SoapOperationId::RemoveProject,
                    {std::u16string_view(u"anna"), std::u16string_view(u""), SoapNil{}, int32_t{0}}),
              kEnvelopeStart +
                  "<RemoveProject xmlns=\"http://kestrelmonde.org/KWS/\"><login>anna</login>"
                  "<password></password><projectID xsi:nil=\"1\"/><error>0</error></RemoveProject>"
                  "</soap:Body></soap:Envelope>");
    // Out-only parameters are not written; numbers and booleans as text.
    const std::string save =
        Write(SoapOperationId::GetProjectV2, {std::u16string_view(u"a"), std::u16string_view(u"b"),
                                              std::u16string_view(u"{X}"), int32_t{-7}, false});
    EXPECT_NE(save.find("<error>-7</error><v2>false</v2></GetProjectV2>"), std::string::npos);
    EXPECT_EQ(save.find("GetProjectV2Result"), std::string::npos);
    // An empty span writes an empty project element. 4294967296 is 2^32 and must be written in
    // full.
    const std::string revision = Write(SoapOperationId::SaveProjectV2,
                                       {std::u16string_view(u"a"), std::u16string_view(u"b"),
                                        std::span<const uint8_t>(), int64_t{4294967296LL}, int32_t{0}});
    EXPECT_NE(revision.find("<project></project><newRowVersion>4294967296</newRowVersion>"),
              std::string::npos);
}

// Each list breaks the table for RemoveProject: three values where four are needed, an int64_t
// where the fourth parameter is an int32_t, and a nil for that same int. All three are refused
// with E_INVALIDARG, and out keeps its old content.
TEST(SoapEnvelopeWriter, RefusesValuesThatDoNotFitTheTable) {
    std::string out = "kept";
    const SoapOperation& op = GetSoapOperation(SoapOperationId::RemoveProject);
    const std::vector<std::vector<SoapInValue>> wrong = {
        {std::u16string_view(u"a"), std::u16string_view(u"b"), std::u16string_view(u"c")},  // too few
        {std::u16string_view(u"a"), std::u16string_view(u"b"), std::u16string_view(u"c"), int64_t{0}},
        {std::u16string_view(u"a"), std::u16string_view(u"b"), std::u16string_view(u"c"),
         SoapNil{}},  // int is not nillable
    };
    for (const auto& values : wrong)
        EXPECT_EQ(WriteSoapEnvelope(op, values, out), E_INVALIDARG);
    EXPECT_EQ(out, "kept");
}

// Only &, < and > are escaped by name, and quotes stay as they are. Every other character outside
// printable ASCII becomes a reference with upper-case hex digits, four of them or six above
// U+FFFF, as for the surrogate pair of U+1F600. Tab, LF and CR are written as references too.
TEST(SoapEnvelopeWriter, EscapesTextIntoPureAscii) {
    struct Case {
        std::u16string text;
        std::string wire;
    } cases[] = {
        {u"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d\"e'f"},
        {u"J\u00f6rg", "J&#x00F6;rg"},
        {u"\u20ac~\u007f", "&#x20AC;~&#x007F;"},
        {u"\U0001F600", "&#x01F600;"},  // a surrogate pair is one code point
        {u"a\tb\nc\rd", "a&#x0009;b&#x000A;c&#x000D;d"},
        // What XML 1.0 cannot carry at all is left out.
        {std::u16string(u"a\u0001b\u001fc") + u"\uFFFE" + u"\uFFFF", "abc"},
        {std::u16string(u"x") + char16_t(0xD800) + u"y" + char16_t(0xDC00), "xy"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Escaped(c.text), c.wire);
}

// Each full run of 57 input bytes gives 76 characters and a CRLF, even when that run ends the
// data, and SoapBase64Length must predict the exact size. For 56 bytes, 18 groups plus 2 left give
// 19 × 4 = 76 characters ending in one '=', with no break. For 58 bytes the size is 76 + 2 + 4 =
// 82, ending in '=='. For 114 bytes it is 2 × 78 = 156.
TEST(SoapEnvelopeWriter, BreaksBase64AfterEveryFullRunOf57Bytes) {
    auto encode = [](size_t count) {
        std::vector<uint8_t> bytes(count);
        for (size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        std::string out;
        AppendSoapBase64(out, bytes.data(), count);
        EXPECT_EQ(out.size(), SoapBase64Length(count));
        return out;
    };
    const std::string b56 = encode(56), b57 = encode(57), b58 = encode(58), b114 = encode(114);
    EXPECT_EQ(b56.size(), 76u);
    EXPECT_EQ(b56.back(), '=');
    EXPECT_EQ(b56.find('\r'), std::string::npos);
    EXPECT_EQ(b57.size(), 78u);
    EXPECT_EQ(b57.substr(76), "\r\n");
    EXPECT_EQ(b57.find('='), std::string::npos);
    EXPECT_EQ(b58.size(), 82u);
    EXPECT_EQ(b58.substr(76, 2), "\r\n");
    EXPECT_EQ(b58.substr(80), "==");
    EXPECT_EQ(b114.size(), 156u);
    EXPECT_EQ(b114.substr(154), "\r\n");
    EXPECT_EQ(encode(0), "");
    // The bytes 3, 10 and 17 split into the 6-bit values 0, 48, 40 and 17, which are A, w, o and
    // R.
    EXPECT_EQ(encode(3), "AwoR");
}

// The decoder keeps its state across Feed calls. The text is fed in pieces of 1, 5, 77 and 4096
// characters, which split quads and CRLFs at many points. After Finish the bytes must equal the
// input for every length, including 0 and the 57-byte boundary.
TEST(SoapBase64, DecodesWhatItWritesInAnyPieces) {
    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 31 + i / 7);
    for (size_t count : {0, 1, 2, 3, 56, 57, 58, 1000}) {
        std::string text;
        AppendSoapBase64(text, bytes.data(), count);
        for (size_t piece : {1, 5, 77, 4096}) {
            Base64StreamDecoder decoder;
            std::vector<uint8_t> out;
            for (size_t i = 0; i < text.size(); i += piece)
                ASSERT_TRUE(decoder.Feed(std::string_view(text).substr(i, piece), out));
            EXPECT_TRUE(decoder.Finish());
            EXPECT_EQ(out, std::vector<uint8_t>(bytes.begin(), bytes.begin() + count))
                << count << "/" << piece;
        }
    }
    // Either Feed or Finish may refuse bad input. The cases are a character outside the alphabet,
    // data after padding, three padding characters, a second padded quad, and an incomplete last
    // quad.
    for (const char* bad : {"AB*D", "AB=C", "A===", "AB==CD==", "ABC"}) {
        Base64StreamDecoder decoder;
        std::vector<uint8_t> out;
        EXPECT_FALSE(decoder.Feed(bad, out) && decoder.Finish()) << bad;
    }
}

// Replies ---------------------------------------------------------------

std::string Reply(const std::string& operation, const std::string& children,
                  const std::string& bodyExtra = {}) {
    // Wraps the children in the operation's Response element in the service namespace. bodyExtra
    // goes between the Envelope start and the Body, where a SOAP Header belongs.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" +
           bodyExtra + "<soap:Body><" + operation + "Response xmlns=\"http://kestrelmonde.org/KWS/\">" +
           children + "</" + operation + "Response></soap:Body></soap:Envelope>";
}

// Passes the text through a string-backed read stream into ReadSoapReply, the same path a
// transport's response takes.
HRESULT Read(SoapOperationId id, const std::string& body, SoapReply& reply) {
    ReadStreamOnString stream;
    stream.SetData(body.data(), body.size());
    return ReadSoapReply(GetSoapOperation(id), stream, reply);
}

// Reply values are indexed by the parameter's position in the table, not by their order in the
// reply: for SaveProjectV2, slot 3 is newRowVersion, 4 is error and 5 is the result. Spaces around
// a number are accepted. 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so it
// must be parsed as an integer.
TEST(SoapReplyReader, MatchesChildrenByNameInAnyOrder) {
    SoapReply reply;
    ASSERT_EQ(Read(SoapOperationId::SaveProjectV2,
                   Reply("SaveProjectV2",
                         "<SaveProjectV2Result>b\u00e9a</SaveProjectV2Result>"
                         "<error> 3 </error>\n<newRowVersion>9007199254740993</newRowVersion>"),
                   reply),
              S_OK);
    EXPECT_EQ(std::get<int32_t>(*reply.values[4]), 3);
    EXPECT_EQ(std::get<int64_t>(*reply.values[3]), 9007199254740993LL);
    EXPECT_EQ(std::get<std::u16string>(*reply.values[5]), u"b\u00e9a");
    EXPECT_FALSE(reply.values[2]);  // an in-only parameter is never read
}

// A nillable value can end up in three states. xsi:nil gives SoapNil, an absent element leaves the
// slot empty, and an empty element gives an empty string.
TEST(SoapReplyReader, NilAndAbsentNillableValuesAreNull) {
    SoapReply reply;
    ASSERT_EQ(Read(SoapOperationId::GetProjectRowVersion,
                   Reply("GetProjectRowVersion",
                         "<GetProjectRowVersionResult>5</GetProjectRowVersionResult>"
                         "<lastModifiedBy xsi:nil=\"true\"/>"),
                   reply),
              S_OK);
    EXPECT_TRUE(std::holds_alternative<SoapNil>(*reply.values[2]));
    ASSERT_EQ(
        Read(SoapOperationId::GetProjectRowVersion,
             Reply("GetProjectRowVersion", "<GetProjectRowVersionResult>5</GetProjectRowVersionResult>"),
             reply),
        S_OK);
    EXPECT_FALSE(reply.values[2]);
    ASSERT_EQ(Read(SoapOperationId::GetProjectRowVersion,
                   Reply("GetProjectRowVersion",
                         "<GetProjectRowVersionResult>5</GetProjectRowVersionResult><lastModifiedBy/>"),
                   reply),
              S_OK);
    EXPECT_EQ(std::get<std::u16string>(*reply.values[2]), u"");
}

// An empty result element gives an empty list. Items are taken in order whatever their element
// name, entities in their text are decoded, and a nil ProjectID reads as an empty string. error
// may come before or after the list.
TEST(SoapReplyReader, ReadsTheDocumentList) {
    SoapReply reply;
    ASSERT_EQ(Read(SoapOperationId::GetProjectList,
                   Reply("GetProjectList", "<error>0</error><GetProjectListResult/>"), reply),
              S_OK);
    EXPECT_TRUE(std::get<std::vector<ProjectHeader>>(*reply.values[3]).empty());
    ASSERT_EQ(Read(SoapOperationId::GetProjectList,
                   Reply("GetProjectList",
                         "<GetProjectListResult><ProjectHeader><Title>One &amp; two</Title>"
                         "<ProjectID>{A}</ProjectID></ProjectHeader>"
                         "<Item><ProjectID xsi:nil=\"true\"/></Item></GetProjectListResult><error>0</error>"),
                   reply),
              S_OK);
    const auto& list = std::get<std::vector<ProjectHeader>>(*reply.values[3]);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].ProjectID, u"{A}");
    EXPECT_EQ(list[0].Title, u"One & two");
    EXPECT_EQ(list[1].ProjectID, u"");
}

// The CRLF inside the base64 text is skipped, and a v2 of 1 reads as true.
TEST(SoapReplyReader, DecodesBlobsWithOrWithoutLineBreaks) {
    SoapReply reply;
    ASSERT_EQ(Read(SoapOperationId::GetProjectV2,
                   Reply("GetProjectV2",
                         "<error>0</error><v2>1</v2><GetProjectV2Result>AAEC\r\nAwQ=</GetProjectV2Result>"),
                   reply),
              S_OK);
    EXPECT_EQ(std::get<std::vector<uint8_t>>(*reply.values[5]), (std::vector<uint8_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(std::get<bool>(*reply.values[4]));
}

// Each body must be refused with E_FAIL. The cases include anything that is not this operation's
// reply in the service namespace, and a child that is unknown, repeated or in-only. They also
// cover a missing required value, a number outside int32 (2147483648 is one above its maximum), a
// DTD even when its entity goes unused, and an undefined entity.
TEST(SoapReplyReader, RefusesWhatIsNotTheOperationsReply) {
    const std::string ok = "<error>0</error>";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty body", ""},
        {"not XML", "<html><body>Service unavailable"},
        {"HTML page", "<html><body>hello</body></html>"},
        {"another operation", Reply("RenameProject", ok)},
        {"extra child", Reply("RemoveProject", ok + "<extra>1</extra>")},
        {"child twice", Reply("RemoveProject", ok + ok)},
        {"in-only child", Reply("RemoveProject", ok + "<login>x</login>")},
        {"required value missing", Reply("RemoveProject", "")},
        {"number that does not parse", Reply("RemoveProject", "<error>1x</error>")},
        {"number out of range", Reply("RemoveProject", "<error>2147483648</error>")},
        {"two signs", Reply("RemoveProject", "<error>+-1</error>")},
        {"nil number", Reply("RemoveProject", "<error xsi:nil=\"true\"/>")},
        {"element inside a number", Reply("RemoveProject", "<error><b>1</b></error>")},
        {"reply in no namespace",
         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
         "<RemoveProjectResponse>" +
             ok + "</RemoveProjectResponse></soap:Body></soap:Envelope>"},
        {"document type", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]>" + Reply("RemoveProject", "<error>0</error>")},
        {"undefined entity", Reply("RemoveProject", "<error>&a;</error>")},
    };
    for (const auto& [name, body] : cases) {
        SoapReply reply;
        EXPECT_EQ(Read(SoapOperationId::RemoveProject, body, reply), E_FAIL) << name;
    }
    // 1 is accepted as true above, but yes, upper-case TRUE and empty text are all refused.
    const std::vector<std::string> badBooleans = {"yes", "TRUE", ""};
    for (const std::string& value : badBooleans) {
        SoapReply reply;
        EXPECT_EQ(Read(SoapOperationId::IsUserRegistered,
                       Reply("IsUserRegistered",
                             ok + "<IsUserRegisteredResult>" + value + "</IsUserRegisteredResult>"),
                       reply),
                  E_FAIL)
            << value;
    }
    // A character outside the base64 alphabet in the result fails the whole reply.
    SoapReply reply;
    EXPECT_EQ(
        Read(SoapOperationId::GetProjectV2,
             Reply("GetProjectV2", ok + "<v2>0</v2><GetProjectV2Result>AA*=</GetProjectV2Result>"), reply),
        E_FAIL);
}

// The Header holds an element also named error, with 9. The value read is the Body's 4, so nothing
// in the Header reaches the reply.
TEST(SoapReplyReader, SkipsASoapHeader) {
    SoapReply reply;
    EXPECT_EQ(Read(SoapOperationId::RemoveProject,
                   Reply("RemoveProject", "<error>4</error>", "<soap:Header><error>9</error></soap:Header>"),
                   reply),
              S_OK);
    EXPECT_EQ(std::get<int32_t>(*reply.values[3]), 4);
}

}  // namespace
}  // namespace km
