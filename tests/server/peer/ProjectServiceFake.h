#pragma once
// The project web service in memory, spoken over LoopbackHttpServer: users
// with passwords, documents with titles, revisions, last authors and the
// users who share them. Current-form uploads are read like the real server
// reads them (length, zlib stream, project XML); an old-form upload names
// its document by a GUID text in its first 38 bytes, and its changed objects
// take the place of those of the document stored in that form. Every
// revision is kept with the revision it was made against and its author,
// so that a test knows the true history behind what a client saw.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/peer/LoopbackHttpServer.h"

namespace km::test {

class ProjectServiceFake {
public:
    struct Document {
        std::string title;
        std::vector<uint8_t> bytes;
        bool v2 = true;
        int64_t revision = 0;
        std::string lastAuthor;
        std::string owner;
        std::set<std::string> users;
    };
    struct Revision {
        int64_t revision = 0;
        // The revision the upload was made against (0: none).
        int64_t parent = 0;
        std::string author;
        std::vector<uint8_t> bytes;
        bool v2 = true;
    };
    // An upload request as the service reads it, whether or not it stores
    // it: `bytes` is the whole document as it would stand were it stored on
    // top of `parent` (for the older form, its changed objects put in place
    // of those of that revision).
    struct UploadRequest {
        std::string login;
        std::string id;
        int64_t parent = 0;
        std::vector<uint8_t> bytes;
        bool v2 = true;
    };

    HttpResponse Handle(const HttpRequest& request);
    LoopbackHttpServer::Handler Handler() {
        return [this](const HttpRequest& r) { return Handle(r); };
    }

    void AddUser(const std::string& login, const std::string& password);
    std::map<std::string, Document> Documents() const;
    // Keeps every revision from now on (a benchmark's large uploads would
    // otherwise pile up): off, History is empty.
    void KeepHistory(bool on);
    // Every revision the document `id` had while history was kept, oldest
    // first.
    std::vector<Revision> History(const std::string& id) const;
    // The revision the document `id` is stored at now (0: it is not).
    int64_t Latest(const std::string& id) const;
    // Nothing when the request is no upload the service could read.
    std::optional<UploadRequest> ReadUpload(const HttpRequest& request) const;
    // Every operation with an "error" value answers this one instead.
    void ForceError(int32_t error);
    // Hands projects out with the stored revision in their serverTimestamp,
    // as the real service does; off, the bytes go out exactly as uploaded.
    void StampRevisions(bool on);
    // Keeps the title a document is listed under apart from what is
    // uploaded, as a service may: an upload or a store no longer changes
    // the title of a document already listed (only a rename does), and
    // each copy handed out, in either form, names the document by its title
    // in its serverDocumentName. Off, an upload's name lists the document,
    // and copies go out with the name they were uploaded with.
    void WriteListedNames(bool on);
    // Every upload answers that this login stored a newer revision.
    void ForceConflict(const std::string& login);
    // The n-th upload from now (1: the next) answers HTTP 500 and stores
    // nothing, as a server failing midway does.
    void FailUpload(int n);
    // Stores a current-form project as another client of that login would,
    // whatever revision it was based on; returns the new revision (0 when
    // the bytes are no project). With `onto`, only while the stored revision
    // is that one (0 otherwise): a colleague who read it stores on it.
    int64_t StoreAs(const std::string& login, const std::vector<uint8_t>& serverForm,
                    std::optional<int64_t> onto = std::nullopt);
    // Lists the document under a new title, as its owner's rename does.
    void Rename(const std::string& id, const std::string& title);
    // Hands these bytes out as the stored document's copy from now on, in
    // the form given, as a copy no client of ours wrote (damaged, or made
    // to exhaust a reader); no revision is made.
    void ReplaceCopy(const std::string& id, const std::vector<uint8_t>& bytes, bool v2);
    // Stores a project in the older binary form, made for the revision it
    // gets, shared with the given users.
    int64_t StoreOldFormAs(const std::string& login, const std::string& id,
                           const std::set<std::string>& users,
                           const std::function<std::vector<uint8_t>(int64_t revision)>& make,
                           std::optional<int64_t> onto = std::nullopt);

private:
    struct User {
        std::string password;
        std::string name;
        std::string email;
    };
    struct Call;

    static bool ReadCall(const HttpRequest& request, Call& call);
    std::string Dispatch(Call& call);
    int32_t CheckLogin(const Call& call) const;
    bool MayUse(const Document& document, const std::string& login) const;
    void Record(const std::string& id, const Document& document, int64_t parent);

    mutable std::mutex mutex_;
    std::map<std::string, User> users_;
    std::map<std::string, Document> documents_;
    std::map<std::string, std::vector<Revision>> history_;
    int64_t lastRevision_ = 1000;
    int32_t forcedError_ = 0;
    std::string forcedConflict_;
    int uploadsUntilFailure_ = 0;
    bool stampRevisions_ = false;
    bool listedNames_ = false;
    bool keepHistory_ = false;
};

// The compressed server form of a project XML text: its length as 8 bytes
// little-endian, then its zlib stream.
std::vector<uint8_t> MakeServerForm(const std::string& xml);
// The project XML text of a server form; empty when it is none.
std::string ServerFormXml(const std::vector<uint8_t>& serverForm);
std::string ProjectXml(const std::string& id, const std::string& name,
                       const std::vector<std::string>& users = {});

}  // namespace km::test
