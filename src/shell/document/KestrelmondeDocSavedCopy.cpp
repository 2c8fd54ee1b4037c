// The new server document of a Save On Server As that the server stored
// after the window had gone back to what it was: the document becomes it
// where it is still what it went back to, as a stored Save On Server As
// would have made it.
#include <chrono>
#include <new>
#include <vector>

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "model/Project.h"
#include "model/merge/Merger.h"
#include "platform/UserPrompt.h"
#include "server/ServerCalls.h"
#include "server/ServerTimeouts.h"
#include "shell/common/BackgroundWork.h"
#include "shell/document/DocumentHost.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/document/ServerProjectLoad.h"

namespace km {

namespace {

// The server's copy of `id` in the current form, as every copy from the
// server is read; null when it could not be read (a failed call has said
// why).
std::unique_ptr<Project> ReadStoredCopy(const Guid& id) {
    bool currentForm = false;
    std::vector<uint8_t> bytes;
    if (ServerGetProject(currentForm, id, bytes) != ServerResultOk || !currentForm)
        return nullptr;
    auto copy = std::make_unique<Project>();
    const bool read = RunKeepingWindowsPainted([&] {
        try {
            XMLSerializerPtr serializer;
            return ReadServerCopy(bytes, currentForm, *copy, serializer).ok;
        } catch (const std::bad_alloc&) {
            return false;
        }
    });
    return read ? std::move(copy) : nullptr;
}

}  // namespace

std::unique_ptr<SavedAsCopy> KestrelmondeDoc::NoteSavedAs() const {
    auto saved = std::make_unique<SavedAsCopy>();
    saved->id = project_->id;
    saved->name = project_->serverDocumentName;
    // Null when memory ran out: the copy is then looked for all the same,
    // and the user told where it is once found.
    saved->sent = Merger::CopyForBase(*project_);
    return saved;
}

void KestrelmondeDoc::SeekCopy(std::unique_ptr<SavedAsCopy> saved, ElapsedClock::time_point ended) {
    DocumentHost* host = DocumentHost::Instance();
    if (!host || !saved)
        return;
    host->SeekServerCopy(saved->id, saved->name, ended,
                         std::chrono::milliseconds(GetServerTimeouts().serviceSave));
    // The latest Save On Server As is the one the user meant; an earlier
    // copy that turns up is told of, not taken.
    savedAsCopy_.reset();
    if (!saved->sent)
        return;  // without the upload's content, the copy cannot be recognised
    saved->formerId = project_->id;
    saved->formerPath = GetPathName();
    saved->formerKind = storageKind_;
    try {
        const std::vector<Guid> former = PendingUploads::ObjectGuids(*project_);
        const std::vector<Guid> uploaded = PendingUploads::ObjectGuids(*saved->sent);
        if (former.size() == uploaded.size()) {
            for (size_t k = 0; k < former.size(); ++k)
                if (former[k] != uploaded[k])
                    saved->newGuids.emplace(former[k], uploaded[k]);
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    savedAsCopy_ = std::move(saved);
}

bool KestrelmondeDoc::SeeksCopy(const Guid& id) const {
    return savedAsCopy_ && savedAsCopy_->id == id;
}

void KestrelmondeDoc::ForgetSoughtCopy(const Guid& id) {
    if (SeeksCopy(id))
        savedAsCopy_.reset();
}

bool KestrelmondeDoc::TakeFoundCopy(const Guid& id, int64_t revision) {
    if (!SeeksCopy(id))
        return false;
    const std::unique_ptr<SavedAsCopy> saved = std::move(savedAsCopy_);
    // Another Save As, a file opened into the window: it went on as
    // something else.
    if (project_->id != saved->formerId || GetPathName() != saved->formerPath ||
        storageKind_ != saved->formerKind)
        return false;
    const std::unique_ptr<Project> stored = ReadOwnStoredCopy(*saved, revision);
    if (!stored)
        return false;
    BecomeCopy(*saved, *stored);
    ShowMessage(FormatTranslatedMessage("MessageBox",
                                        "The server has stored the document as '%1%', although its "
                                        "reply did not arrive.\nThe document is now that server document.",
                                        Utf8ToWide(project_->serverDocumentName)),
                PromptButtons::Ok, PromptIcon::Information);
    return true;
}

std::unique_ptr<Project> KestrelmondeDoc::ReadOwnStoredCopy(const SavedAsCopy& saved, int64_t revision) {
    if (!saved.sent)
        return nullptr;  // without the upload's content, the copy cannot be recognised
    std::unique_ptr<Project> stored = ReadStoredCopy(saved.id);
    if (!stored || stored->serverTimestamp != revision || Discarded())
        return nullptr;
    // Someone who found it in the server's list may have stored on it
    // already: the document would then stand on a revision whose changes
    // it lacks, and its next save would take them back.
    bool holds = false;
    RunKeepingWindowsPainted([&] {
        holds = HoldsUpload(*stored, *saved.sent);
        return true;
    });
    if (!holds || Discarded())
        return nullptr;
    return stored;
}

void KestrelmondeDoc::BecomeCopy(const SavedAsCopy& saved, Project& stored) {
    TakeNewGuids(*project_, saved.newGuids);
    project_->id = saved.id;
    // The name the server lists it under, which a rename there may have
    // changed since the upload: the title and the later saves follow it.
    project_->serverDocumentName = stored.serverDocumentName.empty() ? saved.name : stored.serverDocumentName;
    storageKind_ = StorageServer;
    SetPathNameOnly({});
    // The uploads of what the document was are none of this one's.
    pendingUploads_.Clear();
    possibleBases_.reset();
    // The upload was in the current form: the server holds it so.
    xmlForm_ = true;
    bool edited = true;
    RunKeepingWindowsPainted([&] {
        edited = !SameContent(*project_, *saved.sent);
        return true;
    });
    TakeUploaded(stored.serverTimestamp);
    if (!edited)
        return;
    // What the user did since the Save As stays hers, unsaved: measured
    // against the stored copy, as after a save followed by edits.
    MarkChangedAgainst(*project_, stored);
    RunKeepingWindowsPainted([&] { return merger_->SetBase(stored); });
    SetModifiedFlag(true);
}

}  // namespace km
