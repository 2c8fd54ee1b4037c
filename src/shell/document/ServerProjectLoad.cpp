/*
 * Fetches a project from the server and reads it into a Project object, as compressed XML or the
 * older binary form. LoadProjectFromServer makes the call with the settings-dialog retry, reads
 * the bytes through ReadServerCopy while the windows keep painting, and tells the user itself why
 * a read failed. ReadServerCopy binds a new serializer, decodes, optionally gathers the deleted
 * GUIDs through CollectDeleted, then normalises day records and marks every object synchronized
 * and not new.
 */
#include "shell/document/ServerProjectLoad.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/FileMessageDetail.h"
#include "core/Translator.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/ShownDayRecords.h"
#include "model/Story.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/binary/SniffProjectFile.h"
#include "platform/UserPrompt.h"
#include "server/ServerCalls.h"
#include "server/dialogs/OptionsDlg.h"
#include "shell/common/BackgroundWork.h"
#include "shell/dialogs/ObsoleteClientVersionDlg.h"

namespace km {

namespace {

// The read code that gets the obsolete-client dialog instead of the error message.
constexpr int kObsoleteClient = 998;

}  // namespace

void CollectDeleted(const Project& project, std::vector<Guid>& deleted) {
    // Appends and never clears, so what the caller's vector held stays and a GUID already there
    // may repeat.
    deleted.insert(deleted.end(), project.deletedIteration.begin(), project.deletedIteration.end());
    for (const auto& iteration : project.iterations) {
        deleted.insert(deleted.end(), iteration->deletedStory.begin(), iteration->deletedStory.end());
        for (const auto& story : iteration->stories)
            deleted.insert(deleted.end(), story->deletedTask.begin(), story->deletedTask.end());
    }
}

ReadResult ReadServerCopy(std::span<const uint8_t> bytes, bool currentForm, Project& project,
                          XMLSerializerPtr& serializer, std::vector<Guid>* deleted) {
    // The slot is replaced before decoding, so it holds the new serializer even when the read
    // fails; the binary read does not use it.
    serializer = XMLSerializer::NewDocument(&project);
    const ReadResult read = currentForm ? serializer->Decompress(bytes) : ReadBinaryProject(project, bytes);
    if (!read.ok)
        return read;
    if (deleted)
        CollectDeleted(project, *deleted);
    // As the grids show them, before the base and any undo image are made.
    NormaliseDayRecords(project, false);
    project.MarkAllSynchronized();
    project.isNew = false;
    return read;
}

bool LoadProjectFromServer(Project& project, XMLSerializerPtr& serializer, const Guid& guid, bool* xmlForm,
                           std::vector<Guid>* deleted) {
    // Filled by ServerGetProject with the form the server sent.
    bool currentForm = false;
    std::vector<uint8_t> bytes;
    {
        // Scoped so the settings dialog is gone before the long read starts; any result other than
        // Ok returns false without a message here.
        const std::unique_ptr<ServerSettingsDialog> settings = MakeServerSettingsDialog();
        if (CallWithServerSettingsRetry(
                *settings, [&] { return ServerGetProject(currentForm, guid, bytes); }) != ServerResultOk)
            return false;
    }
    // Written inside the background lambda and only read once it has returned.
    int code = 0;
    std::string why;
    // Read away from the window thread, as a file is: a large project takes
    // a while. Shows no message meanwhile.
    const bool ok = RunKeepingWindowsPainted([&] {
        try {
            ReadResult read = ReadServerCopy(bytes, currentForm, project, serializer, deleted);
            code = read.code;
            why = std::move(read.text);
            return read.ok;
        } catch (const std::bad_alloc&) {
            // -1 marks running out of memory, for which the reason text is made below; why stays
            // empty until then.
            code = -1;
            return false;
        }
    });
    if (ok) {
        // Left untouched on failure.
        if (xmlForm)
            *xmlForm = currentForm;
        return true;
    }
    if (code == kObsoleteClient) {
        ObsoleteClientVersionDlg dialog;
        dialog.exec();
    } else {
        // Why, in the reader's words, as a file's read tells it.
        if (code == -1)
            why = ReaderWords("out of memory");
        // The translated heading and the reason go on separate lines of one box.
        ShowMessage(Translator::Translate("MessageBox", "Cannot read data from server") + u"\n" +
                        ProjectReadReason(code, why),
                    PromptButtons::Ok, PromptIcon::Error);
    }
    return false;
}

}  // namespace km
