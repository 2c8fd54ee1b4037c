// The application's side of the new documents of Save On Server As that
// the server stored after the window had been told it did not (yet): the
// window that saved itself as one becomes it where it still can, and
// otherwise the user learns where it is, so that no server document is
// left that nobody knows of.
#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "model/Project.h"
#include "platform/UserPrompt.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/common/RecentFileList.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"

namespace km {

namespace {

struct CopyHolders {
    KestrelmondeDoc* seeking = nullptr;  // saved itself as the copy
    bool openAsServerDocument = false;   // the user opened the copy herself
};

CopyHolders FindHolders(DocumentManager& documents, const Guid& guid) {
    CopyHolders holders;
    for (ShellDocument* open : documents.Documents()) {
        auto* document = dynamic_cast<KestrelmondeDoc*>(open);
        if (!document)
            continue;
        if (document->SeeksCopy(guid))
            holders.seeking = document;
        else if (document->GetStorageKind() == StorageServer && document->GetProject().id == guid)
            holders.openAsServerDocument = true;
    }
    return holders;
}

}  // namespace

void KestrelmondeApp::SeekServerCopy(const Guid& guid, const std::string& name,
                                     ElapsedClock::time_point ended, ElapsedClock::duration within) {
    sought_.Seek(guid, name, ended, within);
}

void KestrelmondeApp::TakeFoundCopies() {
    for (const SettledCopy& copy : sought_.TakeSettled()) {
        const CopyHolders holders = FindHolders(*documents_, copy.guid);
        // Never stored, or already open in a window of its own: nothing to
        // take and nothing to tell.
        if (!copy.revision || holders.openAsServerDocument) {
            if (holders.seeking)
                holders.seeking->ForgetSoughtCopy(copy.guid);
            continue;
        }
        // Its server calls run events, which may close the window meanwhile.
        const DocumentHold hold = documents_->Hold(holders.seeking);
        if (holders.seeking && holders.seeking->TakeFoundCopy(copy.guid, *copy.revision))
            continue;
        // The window was closed, went on as something else, or the copy is
        // no longer exactly what it sent: the user is told where it is.
        if (recent_) {
            recent_->AddServerDocument(Utf8ToWide(copy.name), copy.guid);
            documents_->NotifyRecentFilesChanged();
        }
        ShowMessage(FormatTranslatedMessage("MessageBox",
                                            "The server has stored the document as '%1%', although its "
                                            "reply did not arrive.\nIt is listed under 'Recent Documents' "
                                            "and in 'Open Document From Server'.",
                                            Utf8ToWide(copy.name)),
                    PromptButtons::Ok, PromptIcon::Information);
    }
}

}  // namespace km
