#pragma once
// What a document asks of the application that holds it: the document is
// below the application, so it knows it only through this. The application
// registers itself while it lives; documents made without one (tests) find
// none and do without.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ElapsedClock.h"
#include "platform/Guid.h"
#include "shell/document/ServerTimeline.h"

class QWidget;

namespace km {

class DocumentManager;
class KestrelmondeDoc;
class RecentFileList;
class ShellDocument;

class DocumentHost {
public:
    static DocumentHost* Instance();
    static void SetInstance(DocumentHost* host);

    virtual DocumentManager& Documents() = 0;
    virtual RecentFileList* GetRecentFileList() const = 0;
    // The main window, parent of the document's dialogs; null when none.
    virtual QWidget* DialogParent() const = 0;
    // The status bar names the long work while it runs; an empty text ends it.
    virtual void ShowBusyMessage(const std::u16string& text) = 0;
    // Ends the word `text` if the status bar still shows it: a word that
    // other work showed meanwhile (a description still laid out after the
    // open that showed it) stays until that work ends it.
    virtual void EndBusyMessage(const std::u16string& text) = 0;
    // A word in the status bar on what a finished command did besides its
    // plain work, shown for a while.
    virtual void ShowStatusNote(const std::u16string& text) = 0;
    // The server watcher's table of server documents.
    virtual bool IsWatched(KestrelmondeDoc* document) = 0;
    virtual void RegisterWatchedDocument(int64_t revision, KestrelmondeDoc* document, const std::string& name,
                                         const Guid& guid) = 0;
    virtual void UnregisterWatchedDocument(KestrelmondeDoc* document) = 0;
    // Whether the document awaits the outcome of an upload made against the
    // revision it stands on: the watcher asks after it every few seconds
    // while the server holds that revision.
    virtual void SetOutcomeAwaited(KestrelmondeDoc* document, bool awaited) = 0;
    // What the watcher's thread heard of the document; none when it is not
    // watched.
    virtual std::optional<ServerTimeline> WatchTimeline(KestrelmondeDoc* document) = 0;
    // The new document of a Save On Server As that the server may still
    // store, no later than `within` after `ended`: the watcher looks for it
    // until it does or no store can come, and the idle handling then hands
    // it to the document that saved itself as it (SeeksCopy).
    virtual void SeekServerCopy(const Guid& guid, const std::string& name, ElapsedClock::time_point ended,
                                ElapsedClock::duration within) = 0;
    // Once the running command has returned: closes `document` if it is
    // still open and opens the server's copy of `guid`.
    virtual void ReopenFromServerLater(ShellDocument* document, const Guid& guid,
                                       const std::u16string& name) = 0;

protected:
    ~DocumentHost() = default;
};

}  // namespace km
