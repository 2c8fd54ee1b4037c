/*
 * Fakes the project web service for the client's tests. Handle parses each SOAP request into a
 * Call and checks its SOAPAction header, and Dispatch answers each operation from in-memory users
 * and documents keyed by project id. Projects come in two forms: the server form, which is eight
 * little-endian length bytes followed by zlib-compressed XML, and the older binary form read by
 * ReadBinaryProject, whose uploads may hold only changed objects that are merged into the stored
 * copy. Every store takes the next value of one revision counter shared by all documents, and one
 * mutex guards all state because requests arrive on server worker threads.
 */
#include "server/peer/ProjectServiceFake.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "core/Base64.h"
#include "core/GuidText.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/binary/BinaryProjectFormat.h"

namespace km::test {
namespace {

constexpr const char* kNamespace = "http://kestrelmonde.org/KWS/";

// Only &, < and > are replaced, which is enough for element text; ProjectXml also turns double
// quotes into &quot; for attribute values.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

std::string Element(const std::string& name, const std::string& value) {
    return "<" + name + ">" + Escape(value) + "</" + name + ">";
}

// An element marked absent; the xsi prefix it uses is declared by Envelope.
std::string Nil(const std::string& name) {
    return "<" + name + " xsi:nil=\"true\" />";
}

// Wraps the children in a SOAP body as an "<operation>Response" element in the service namespace,
// so a GetProjectList reply lies inside GetProjectListResponse.
std::string Envelope(const std::string& operation, const std::string& children) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body><" +
           operation + "Response xmlns=\"" + kNamespace + "\">" + children + "</" + operation +
           "Response></soap:Body></soap:Envelope>";
}

// SOAP faults go out with status 500; the client sees the text in faultstring.
HttpResponse Fault(const std::string& text) {
    HttpResponse response;
    response.status = 500;
    response.reason = "Internal Server Error";
    response.body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
        "<soap:Fault><faultcode>soap:Client</faultcode><faultstring>" +
        Escape(text) + "</faultstring><detail /></soap:Fault></soap:Body></soap:Envelope>";
    return response;
}

std::string Text(xmlNodePtr node) {
    xmlChar* content = xmlNodeGetContent(node);
    // A null result from libxml2 is read as an empty string, so a missing or empty element gives
    // "".
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// Skips text and comment nodes, such as whitespace between tags, and returns the first element at
// or after node, or null.
xmlNodePtr FirstElement(xmlNodePtr node) {
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE)
            return node;
    }
    return nullptr;
}

std::string Attribute(xmlNodePtr node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// Line breaks and spaces are removed first because base64 in an XML body may be wrapped.
std::vector<uint8_t> DecodeBase64(const std::string& text) {
    std::string compact;
    for (char c : text) {
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
            compact += c;
    }
    return Base64Decode(compact);
}

struct ProjectInfo {
    std::string id;
    std::string title;
    std::set<std::string> users;
};

// Reads the 8-byte length low byte first: bytes 01 02 00 00 00 00 00 00 give 0x0201, which is 513.
// Lengths over 512 MiB are refused before the buffer is allocated.
std::optional<ProjectInfo> ReadServerForm(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 8)
        return std::nullopt;
    uint64_t length = 0;
    for (int i = 7; i >= 0; --i)
        length = (length << 8) | bytes[i];
    if (length > (512u << 20))
        return std::nullopt;
    std::string xml(length, '\0');
    uLongf produced = length;
    // produced starts as the announced length and is set by uncompress to the bytes actually
    // written. A mismatch in either direction fails the read.
    if (uncompress(reinterpret_cast<Bytef*>(xml.data()), &produced, bytes.data() + 8, bytes.size() - 8) !=
        Z_OK)
        return std::nullopt;
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(produced), "project.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return std::nullopt;
    std::optional<ProjectInfo> info;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    // Looks at each <project> child of the root. If there are several, the last one wins. Its id
    // and serverDocumentName attributes and the logins of its <user> children are taken.
    for (xmlNodePtr p = root ? root->children : nullptr; p; p = p->next) {
        if (p->type != XML_ELEMENT_NODE || xmlStrcmp(p->name, reinterpret_cast<const xmlChar*>("project")))
            continue;
        info = ProjectInfo{Attribute(p, "id"), Attribute(p, "serverDocumentName"), {}};
        for (xmlNodePtr u = p->children; u; u = u->next) {
            if (u->type == XML_ELEMENT_NODE && !xmlStrcmp(u->name, reinterpret_cast<const xmlChar*>("user")))
                info->users.insert(Attribute(u, "login"));
        }
    }
    xmlFreeDoc(doc);
    return info;
}

// The older binary form names its project by the GUID inside the image; an
// upload of only the changed objects holds it too. Bytes that are no such
// image (the client tests' stand-ins) begin with the GUID's text.
std::optional<ProjectInfo> ReadOldForm(const std::vector<uint8_t>& bytes) {
    Project project;
    if (ReadBinaryProject(project, bytes).ok)
        return ProjectInfo{GuidToString(project.id), project.serverDocumentName,
                           std::set<std::string>(project.user.begin(), project.user.end())};
    // Anything shorter than 38 bytes cannot be read as the id text, so it counts as no project.
    if (bytes.size() < 38)
        return std::nullopt;
    return ProjectInfo{std::string(bytes.begin(), bytes.begin() + 38), "", {}};
}

// The project as the service hands it out: the server stamps its own
// revision into the project's serverTimestamp, which the client's merge and
// watch rely on (0: it is left as uploaded), and, where given, the title it
// lists the document under into its serverDocumentName. Bytes that are no
// project go out unchanged.
std::vector<uint8_t> StampRevision(const std::vector<uint8_t>& bytes, int64_t revision,
                                   const std::string* listedName = nullptr) {
    // Applies the same header, size and parse checks as ReadServerForm, but any failure returns
    // the input unchanged instead of nothing.
    if (bytes.size() < 8)
        return bytes;
    uint64_t length = 0;
    for (int i = 7; i >= 0; --i)
        length = (length << 8) | bytes[i];
    if (length > (512u << 20))
        return bytes;
    std::string xml(length, '\0');
    uLongf produced = length;
    if (uncompress(reinterpret_cast<Bytef*>(xml.data()), &produced, bytes.data() + 8, bytes.size() - 8) !=
        Z_OK)
        return bytes;
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(produced), "project.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return bytes;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    for (xmlNodePtr p = root ? root->children : nullptr; p; p = p->next) {
        if (p->type != XML_ELEMENT_NODE || xmlStrcmp(p->name, reinterpret_cast<const xmlChar*>("project")))
            continue;
        // A revision of 0 leaves serverTimestamp as uploaded. The listed name is written only when
        // one is passed.
        if (revision != 0)
            xmlSetProp(p, reinterpret_cast<const xmlChar*>("serverTimestamp"),
                       reinterpret_cast<const xmlChar*>(std::to_string(revision).c_str()));
        if (listedName)
            xmlSetProp(p, reinterpret_cast<const xmlChar*>("serverDocumentName"),
                       reinterpret_cast<const xmlChar*>(listedName->c_str()));
    }
    xmlChar* text = nullptr;
    int size = 0;
    // The edited XML is serialized and compressed again by MakeServerForm, so the length header
    // matches the new text.
    xmlDocDumpMemory(doc, &text, &size);
    std::string stamped(reinterpret_cast<const char*>(text), size);
    xmlFree(text);
    xmlFreeDoc(doc);
    return MakeServerForm(stamped);
}

// The same for a project in the older binary form, whose revision lies in
// its project record: read and written again.
std::vector<uint8_t> StampOldFormRevision(const std::vector<uint8_t>& bytes, int64_t revision,
                                          const std::string* listedName = nullptr) {
    // If the bytes cannot be read, or the project cannot be written again, the input goes out
    // unchanged.
    Project project;
    if (!ReadBinaryProject(project, bytes).ok)
        return bytes;
    if (revision != 0)
        project.serverTimestamp = revision;
    if (listedName)
        project.serverDocumentName = *listedName;
    std::vector<uint8_t> stamped;
    return WriteBinaryProject(project, stamped) ? stamped : bytes;
}

// An upload in the older form holds only the iterations, stories and tasks
// that changed, with those deleted named: the service puts them in place of
// its own and keeps everything else, as the real one does.
bool Named(const std::vector<Guid>& list, const Guid& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Stored tasks that the change neither deletes nor carries are added, the list is sorted by
// number, and every task's owner is pointed at the changed story. For example, stored A, B, C with
// a change holding B' and deleting C gives A and B'.
void KeepUnchangedTasks(Story& stored, Story& changed) {
    for (const TaskPtr& task : stored.tasks) {
        if (!Named(changed.deletedTask, task->id) && !changed.FindTaskByGuid(task->id))
            changed.tasks.push_back(task);
    }
    changed.SortTasksByNumber();
    for (const TaskPtr& task : changed.tasks)
        task->owner = &changed;
}

// A story present in both copies keeps its changed version, with the stored story's untouched
// tasks merged in; stories named as deleted are dropped.
void KeepUnchangedStories(Iteration& stored, Iteration& changed) {
    for (const StoryPtr& story : stored.stories) {
        if (Named(changed.deletedStory, story->id))
            continue;
        if (const StoryPtr newer = changed.FindStoryByGuid(story->id))
            KeepUnchangedTasks(*story, *newer);
        else
            changed.stories.push_back(story);
    }
    changed.SortStoriesByNumber();
    changed.SetStoryOwners();
}

// If either side cannot be read, or they name different projects, the upload is kept as sent.
// Otherwise the stored iterations are merged into the changed project, their owners are repointed,
// and the whole project is written again.
std::vector<uint8_t> PutOldFormChangesInPlace(const std::vector<uint8_t>& stored,
                                              const std::vector<uint8_t>& changes) {
    Project held;
    Project changed;
    if (!ReadBinaryProject(held, stored).ok || !ReadBinaryProject(changed, changes).ok ||
        held.id != changed.id)
        return changes;
    for (const IterationPtr& iteration : held.iterations) {
        if (Named(changed.deletedIteration, iteration->id))
            continue;
        if (const IterationPtr newer = changed.FindIterationByGuid(iteration->id))
            KeepUnchangedStories(*iteration, *newer);
        else
            changed.iterations.push_back(iteration);
    }
    changed.SortIterationsByNumber();
    for (const IterationPtr& iteration : changed.iterations)
        iteration->owner = &changed;
    std::vector<uint8_t> whole;
    return WriteBinaryProject(changed, whole) ? whole : changes;
}

}  // namespace

// A parsed request: the operation's local name, the text of each child element by name, and the
// names of children marked nil.
struct ProjectServiceFake::Call {
    std::string operation;
    std::map<std::string, std::string> values;
    std::set<std::string> nils;

    // operator[] inserts, so a name that was not sent reads as an empty string and is then present
    // in values.
    const std::string& Value(const std::string& name) { return values[name]; }
};

void ProjectServiceFake::AddUser(const std::string& login, const std::string& password) {
    std::lock_guard lock(mutex_);
    // Replaces any user with the same login and clears its name and email.
    users_[login] = User{password, {}, {}};
}

// Returns a copy taken under the lock, so the caller can read it while requests keep arriving.
std::map<std::string, ProjectServiceFake::Document> ProjectServiceFake::Documents() const {
    std::lock_guard lock(mutex_);
    return documents_;
}

void ProjectServiceFake::ForceError(int32_t error) {
    std::lock_guard lock(mutex_);
    forcedError_ = error;
}

void ProjectServiceFake::KeepHistory(bool on) {
    std::lock_guard lock(mutex_);
    keepHistory_ = on;
}

std::vector<ProjectServiceFake::Revision> ProjectServiceFake::History(const std::string& id) const {
    std::lock_guard lock(mutex_);
    const auto found = history_.find(id);
    return found == history_.end() ? std::vector<Revision>{} : found->second;
}

// Changes only the listed title. An unknown id is ignored, and no revision or history entry is
// made.
void ProjectServiceFake::Rename(const std::string& id, const std::string& title) {
    std::lock_guard lock(mutex_);
    if (const auto found = documents_.find(id); found != documents_.end())
        found->second.title = title;
}

int64_t ProjectServiceFake::Latest(const std::string& id) const {
    std::lock_guard lock(mutex_);
    const auto found = documents_.find(id);
    return found == documents_.end() ? 0 : found->second.revision;
}

// Each caller holds mutex_. parent is the revision the store was based on, and nothing is recorded
// while history is off.
void ProjectServiceFake::Record(const std::string& id, const Document& document, int64_t parent) {
    if (keepHistory_)
        history_[id].push_back(
            Revision{document.revision, parent, document.lastAuthor, document.bytes, document.v2});
}

// Decodes an upload without storing it. For the older form it looks in the history for the
// revision named as the parent and merges the changes into it, so the bytes returned are the whole
// project. This works only while history is kept, because history_ is filled only then.
std::optional<ProjectServiceFake::UploadRequest> ProjectServiceFake::ReadUpload(
    const HttpRequest& request) const {
    Call call;
    if (!ReadCall(request, call) || (call.operation != "SaveProject" && call.operation != "SaveProjectV2"))
        return std::nullopt;
    UploadRequest upload;
    upload.v2 = call.operation == "SaveProjectV2";
    upload.login = call.Value("login");
    // strtoll gives 0 for an empty or non-numeric value.
    upload.parent = std::strtoll(call.Value("newRowVersion").c_str(), nullptr, 10);
    upload.bytes = DecodeBase64(call.Value("project"));
    const std::optional<ProjectInfo> info =
        upload.v2 ? ReadServerForm(upload.bytes) : ReadOldForm(upload.bytes);
    if (!info)
        return std::nullopt;
    upload.id = info->id;
    if (!upload.v2) {
        std::lock_guard lock(mutex_);
        const auto revisions = history_.find(upload.id);
        if (revisions != history_.end()) {
            for (const Revision& revision : revisions->second) {
                if (revision.revision == upload.parent && !revision.v2)
                    upload.bytes = PutOldFormChangesInPlace(revision.bytes, upload.bytes);
            }
        }
    }
    return upload;
}

void ProjectServiceFake::StampRevisions(bool on) {
    std::lock_guard lock(mutex_);
    stampRevisions_ = on;
}

void ProjectServiceFake::WriteListedNames(bool on) {
    std::lock_guard lock(mutex_);
    listedNames_ = on;
}

void ProjectServiceFake::ForceConflict(const std::string& login) {
    std::lock_guard lock(mutex_);
    forcedConflict_ = login;
}

// Counts uploads: the n-th upload from now gets a fault. For n = 2, the first upload takes the
// count to 1 and passes, and the second takes it to 0 and fails. 0 switches this off.
void ProjectServiceFake::FailUpload(int n) {
    std::lock_guard lock(mutex_);
    uploadsUntilFailure_ = n;
}

// Stores server-form bytes as an upload by login, without HTTP. With onto set, it stores only when
// the document is at that revision. It returns the new revision, or 0 when it refuses or the bytes
// hold no project.
int64_t ProjectServiceFake::StoreAs(const std::string& login, const std::vector<uint8_t>& serverForm,
                                    std::optional<int64_t> onto) {
    const std::optional<ProjectInfo> info = ReadServerForm(serverForm);
    if (!info)
        return 0;
    std::lock_guard lock(mutex_);
    Document& document = documents_[info->id];
    if (onto && document.revision != *onto)
        return 0;
    const int64_t parent = document.revision;
    if (document.owner.empty())
        document.owner = login;
    // With listed names on, an existing title is kept. Otherwise the uploaded name is used, or the
    // id when the upload names none.
    if (!listedNames_ || document.title.empty())
        document.title = info->title.empty() ? info->id : info->title;
    document.bytes = serverForm;
    document.v2 = true;
    document.revision = ++lastRevision_;
    document.lastAuthor = login;
    document.users = info->users;
    Record(info->id, document, parent);
    return document.revision;
}

// at throws std::out_of_range for an unknown id. The bytes and form change without a new revision
// or history entry.
void ProjectServiceFake::ReplaceCopy(const std::string& id, const std::vector<uint8_t>& bytes, bool v2) {
    std::lock_guard lock(mutex_);
    Document& document = documents_.at(id);
    document.bytes = bytes;
    document.v2 = v2;
}

// make receives the new revision, so the bytes can carry it. Unlike StoreAs, every store makes
// login the owner.
int64_t ProjectServiceFake::StoreOldFormAs(const std::string& login, const std::string& id,
                                           const std::set<std::string>& users,
                                           const std::function<std::vector<uint8_t>(int64_t revision)>& make,
                                           std::optional<int64_t> onto) {
    std::lock_guard lock(mutex_);
    Document& document = documents_[id];
    if (onto && document.revision != *onto)
        return 0;
    const int64_t parent = document.revision;
    document.owner = login;
    // The older form carries no name: a store keeps the one listed.
    if (document.title.empty())
        document.title = id;
    document.revision = ++lastRevision_;
    document.bytes = make(document.revision);
    document.v2 = false;
    document.lastAuthor = login;
    document.users = users;
    Record(id, document, parent);
    return document.revision;
}

// Takes the root's first child element as the body and that element's first child as the
// operation, without checking names. It returns false only when the XML does not parse, and a body
// with no operation leaves call.operation empty.
bool ProjectServiceFake::ReadCall(const HttpRequest& request, Call& call) {
    xmlDocPtr doc =
        xmlReadMemory(request.body.data(), static_cast<int>(request.body.size()), "request.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return false;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    xmlNodePtr body = root ? FirstElement(root->children) : nullptr;
    xmlNodePtr operation = body ? FirstElement(body->children) : nullptr;
    if (operation) {
        call.operation = reinterpret_cast<const char*>(operation->name);
        for (xmlNodePtr p = FirstElement(operation->children); p; p = FirstElement(p->next)) {
            const std::string name = reinterpret_cast<const char*>(p->name);
            // A nil attribute of "1" or "true" marks the element. Its text is recorded as well, so
            // Value still returns it.
            if (Attribute(p, "nil") == "1" || Attribute(p, "nil") == "true")
                call.nils.insert(name);
            call.values[name] = Text(p);
        }
    }
    xmlFreeDoc(doc);
    return true;
}

HttpResponse ProjectServiceFake::Handle(const HttpRequest& request) {
    Call call;
    if (!ReadCall(request, call))
        return Fault("Server was unable to read request.");
    // The header must be the service namespace followed by the operation name, all in double
    // quotes. Any other value gets a fault naming the value received.
    if (request.Header("SOAPAction") != "\"" + std::string(kNamespace) + call.operation + "\"")
        return Fault("Server did not recognize the value of HTTP Header SOAPAction: " +
                     request.Header("SOAPAction") + ".");
    // The lock is taken after parsing and held through Dispatch, so each call sees and changes the
    // state atomically.
    std::lock_guard lock(mutex_);
    const bool upload = call.operation == "SaveProject" || call.operation == "SaveProjectV2";
    // Only uploads count down toward a forced failure.
    if (upload && uploadsUntilFailure_ > 0 && --uploadsUntilFailure_ == 0)
        return Fault("Server was unable to process request.");
    const std::string reply = Dispatch(call);
    // Dispatch returns empty for an unknown operation, and also for an upload whose bytes hold no
    // project.
    if (reply.empty())
        return Fault("Server did not recognize the operation " + call.operation + ".");
    HttpResponse response;
    response.body = reply;
    return response;
}

// Returns 0 when the login exists and the password matches, 1 for an unknown login and 2 for a
// wrong password.
int32_t ProjectServiceFake::CheckLogin(const Call& call) const {
    const auto user = users_.find(call.values.at("login"));
    if (user == users_.end())
        return 1;
    return user->second.password == call.values.at("password") ? 0 : 2;
}

// The owner, or any login listed among the project's users.
bool ProjectServiceFake::MayUse(const Document& document, const std::string& login) const {
    return document.owner == login || document.users.count(login) != 0;
}

std::string ProjectServiceFake::Dispatch(Call& call) {
    const std::string& op = call.operation;
    auto errorOnly = [&](int32_t error) { return Envelope(op, Element("error", std::to_string(error))); };
    // Needs no login. An unknown id answers revision 0 with a nil lastModifiedBy.
    if (op == "GetProjectRowVersion") {
        const auto d = documents_.find(call.Value("projectID"));
        if (d == documents_.end())
            return Envelope(op, Element("GetProjectRowVersionResult", "0") + Nil("lastModifiedBy"));
        return Envelope(op, Element("GetProjectRowVersionResult", std::to_string(d->second.revision)) +
                                Element("lastModifiedBy", d->second.lastAuthor));
    }
    // Registration skips the login check. A login already taken gets 3, and a new user starts with
    // an empty password.
    if (op == "RegisterNewUserV2") {
        if (forcedError_)
            return errorOnly(forcedError_);
        if (users_.count(call.Value("login")))
            return errorOnly(3);
        users_[call.Value("login")] = User{"", call.Value("name"), call.Value("email")};
        return errorOnly(0);
    }
    if (op != "RemoveProject" && op != "SaveProjectV2" && op != "SaveProject" && op != "RenameProject" &&
        op != "GetProjectList" && op != "ChangeUserPassword" && op != "IsUserRegistered" &&
        op != "GetProjectV2")
        return {};
    // A forced error wins over the login check. Each reply still carries the extra elements its
    // operation returns, such as an upload's unchanged newRowVersion.
    if (forcedError_ || CheckLogin(call)) {
        const int32_t error = forcedError_ ? forcedError_ : CheckLogin(call);
        if (op == "SaveProjectV2" || op == "SaveProject")
            return Envelope(op, Element("newRowVersion", call.Value("newRowVersion")) +
                                    Element("error", std::to_string(error)));
        if (op == "GetProjectV2")
            return Envelope(op, Element("error", std::to_string(error)) + Element("v2", "false"));
        if (op == "IsUserRegistered")
            return Envelope(
                op, Element("error", std::to_string(error)) + Element("IsUserRegisteredResult", "false"));
        return errorOnly(error);
    }
    const std::string login = call.Value("login");
    if (op == "ChangeUserPassword") {
        users_[login].password = call.Value("newPassword");
        return errorOnly(0);
    }
    if (op == "IsUserRegistered")
        return Envelope(
            op, Element("error", "0") + Element("IsUserRegisteredResult",
                                                users_.count(call.Value("userLogin")) ? "true" : "false"));
    // Lists only the documents this login may use, in ascending id order because documents_ is a
    // std::map.
    if (op == "GetProjectList") {
        std::string items;
        for (const auto& [id, d] : documents_) {
            if (MayUse(d, login))
                items += "<ProjectHeader>" + Element("ProjectID", id) + Element("Title", d.title) +
                         "</ProjectHeader>";
        }
        return Envelope(op,
                        Element("error", "0") + "<GetProjectListResult>" + items + "</GetProjectListResult>");
    }
    if (op == "SaveProjectV2" || op == "SaveProject") {
        const bool v2 = op == "SaveProjectV2";
        const std::vector<uint8_t> bytes = DecodeBase64(call.Value("project"));
        std::optional<ProjectInfo> info;
        if (v2)
            info = ReadServerForm(bytes);
        else
            info = ReadOldForm(bytes);
        if (!info)
            return {};
        // Every login named in the project must be registered, or the upload gets 7 and nothing is
        // stored.
        for (const std::string& user : info->users) {
            if (!users_.count(user))
                return Envelope(
                    op, Element("newRowVersion", call.Value("newRowVersion")) + Element("error", "7"));
        }
        if (!forcedConflict_.empty())
            return Envelope(op, Element("newRowVersion", call.Value("newRowVersion")) +
                                    Element("error", "0") + Element(op + "Result", forcedConflict_));
        auto d = documents_.find(info->id);
        if (d != documents_.end()) {
            if (!MayUse(d->second, login))
                return Envelope(
                    op, Element("newRowVersion", call.Value("newRowVersion")) + Element("error", "4"));
            // The upload must name the current revision. With 5 stored and newRowVersion 4,
            // nothing is stored and the result names the last author.
            if (std::to_string(d->second.revision) != call.Value("newRowVersion"))
                return Envelope(op, Element("newRowVersion", call.Value("newRowVersion")) +
                                        Element("error", "0") + Element(op + "Result", d->second.lastAuthor));
        }
        Document& document = documents_[info->id];
        if (document.owner.empty())
            document.owner = login;
        // An uploaded name becomes the title unless listed names are on and a title already
        // exists. A new document with no name is listed under its id.
        if (!info->title.empty() && (!listedNames_ || document.title.empty()))
            document.title = info->title;
        else if (document.title.empty())
            document.title = info->id;
        // An older-form upload onto a stored older-form copy is merged into it. A first upload, or
        // one onto a server-form copy, is stored as sent.
        const bool changesOnly = !v2 && !document.bytes.empty() && !document.v2;
        document.bytes = changesOnly ? PutOldFormChangesInPlace(document.bytes, bytes) : bytes;
        document.v2 = v2;
        document.revision = ++lastRevision_;
        document.lastAuthor = login;
        document.users = info->users;
        Record(info->id, document, std::strtoll(call.Value("newRowVersion").c_str(), nullptr, 10));
        return Envelope(op, Element("newRowVersion", std::to_string(document.revision)) +
                                Element("error", "0") + Nil(op + "Result"));
    }
    // The remaining operations, GetProjectV2, RenameProject and RemoveProject, need a document
    // this login may use, or they get 4.
    auto d = documents_.find(call.Value("projectID"));
    if (d == documents_.end() || !MayUse(d->second, login)) {
        if (op == "GetProjectV2")
            return Envelope(op, Element("error", "4") + Element("v2", "false") + Nil("GetProjectV2Result"));
        return errorOnly(4);
    }
    if (op == "GetProjectV2") {
        const Document& document = d->second;
        return Envelope(op, Element("error", "0") + Element("v2", document.v2 ? "true" : "false") +
                                Element("GetProjectV2Result", [&] {
                                    // With neither stamping nor listed names, the stored bytes go
                                    // out exactly as uploaded.
                                    if (!stampRevisions_ && !listedNames_)
                                        return Base64Encode(document.bytes.data(), document.bytes.size());
                                    const int64_t revision = stampRevisions_ ? document.revision : 0;
                                    const std::string* name = listedNames_ ? &document.title : nullptr;
                                    const std::vector<uint8_t> out =
                                        document.v2 ? StampRevision(document.bytes, revision, name)
                                                    : StampOldFormRevision(document.bytes, revision, name);
                                    return Base64Encode(out.data(), out.size());
                                }()));
    }
    if (op == "RenameProject") {
        d->second.title = call.Value("newTitle");
        return errorOnly(0);
    }
    documents_.erase(d);  // RemoveProject
    return errorOnly(0);
}

// Writes the XML length as 8 bytes, low byte first, then the zlib data at level 6. A 300-byte XML
// gives the header 2C 01 00 00 00 00 00 00. The buffer is sized by compressBound and trimmed
// afterwards.
std::vector<uint8_t> MakeServerForm(const std::string& xml) {
    std::vector<uint8_t> bytes(8 + compressBound(xml.size()));
    uint64_t length = xml.size();
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(length >> (8 * i));
    uLongf produced = bytes.size() - 8;
    compress2(bytes.data() + 8, &produced, reinterpret_cast<const Bytef*>(xml.data()), xml.size(), 6);
    bytes.resize(8 + produced);
    return bytes;
}

// The inverse of MakeServerForm. Any short, oversized or corrupt input gives an empty string.
std::string ServerFormXml(const std::vector<uint8_t>& serverForm) {
    if (serverForm.size() < 8)
        return {};
    uint64_t length = 0;
    for (int i = 7; i >= 0; --i)
        length = (length << 8) | serverForm[i];
    if (length > (512u << 20))
        return {};
    std::string xml(length, '\0');
    uLongf produced = length;
    if (uncompress(reinterpret_cast<Bytef*>(xml.data()), &produced, serverForm.data() + 8,
                   serverForm.size() - 8) != Z_OK)
        return {};
    xml.resize(produced);
    return xml;
}

// The name is escaped for an attribute and fills both name and serverDocumentName. The id and the
// logins are inserted as given.
std::string ProjectXml(const std::string& id, const std::string& name,
                       const std::vector<std::string>& users) {
    std::string escaped;
    for (char c : Escape(name))
        escaped += c == '"' ? std::string("&quot;") : std::string(1, c);
    std::string xml = "<?xml version=\"1.0\"?><kestrelmonde><project id=\"" + id + "\" name=\"" + escaped +
                      "\" serverDocumentName=\"" + escaped + "\">";
    for (const std::string& user : users)
        xml += "<user login=\"" + user + "\"/>";
    return xml + "</project></kestrelmonde>";
}

}  // namespace km::test
