#pragma once
// The real main window against the project service on loopback, with a
// server that can misbehave on request: the fixture of the window tests of
// server documents.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <mutex>
#include <optional>
#include <utility>

#include "ShellTestSupport.h"
#include "core/Dates.h"
#include "core/GuidText.h"
#include "core/Options.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Resource.h"
#include "model/ResourceList.h"
#include "model/Story.h"
#include "model/UndoHistory.h"
#include "model/binary/BinaryProjectFormat.h"
#include "platform/ElapsedClock.h"
#include "platform/ScriptedPrompt.h"
#include "server/ServerCalls.h"
#include "server/ServerTimeouts.h"
#include "server/dialogs/ListBoxEx.h"
#include "server/dialogs/OpenFromServerDlg.h"
#include "server/dialogs/OptionsDlg.h"
#include "server/dialogs/RenameServerDocumentDlg.h"
#include "server/dialogs/ServerSaveNewDlg.h"
#include "server/peer/LoopbackHttpServer.h"
#include "server/peer/ProjectServiceFake.h"
#include "shell/application/DialogTitleWidth.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/common/BackgroundWork.h"
#include "shell/common/CommandIds.h"
#include "shell/common/RecentFileList.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/ColorStatusBar.h"
#include "shell/frame/CommandRouter.h"
#include "shell/frame/KestrelmondeDocTemplate.h"
#include "shell/frame/MainFrame.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"
#include "support/ModalDriver.h"

namespace km::test {

// A misbehaving server: the next request of the operation gets the
// service's reply late, not at all, or cut off. The service has done its
// work either way, unless told otherwise.
struct Fault {
    std::string operation = {};
    int delayMs = 0;
    bool drop = false;
    long cutAfter = -1;
    // An HTTP error in place of the service's answer: the service never
    // sees the request, unless `seen`.
    int status = 0;
    // Requests of the operation that pass untouched first.
    int after = 0;
    // The body sent with `status`.
    std::string body = "busy";
    // The connection ends before the service sees the request.
    bool unseen = false;
    // With `status`: the service does the request's work first, as
    // behind a gateway that gives up waiting for it.
    bool seen = false;
    // Meets every request of the operation until RemoveFaults.
    bool lasting = false;
};

class ServerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN);
        service.StampRevisions(true);
        service.AddUser("anna", "secret1");
        service.AddUser("bert", "secret2");
        ASSERT_TRUE(folders.WriteServerOptions(server.Url(), MoreOptions()));

        app = std::make_unique<KestrelmondeApp>();
        app->SetDocumentTemplate(std::make_unique<KestrelmondeDocTemplate>());
        app->SetRegisterFileTypes(false);
        app->InstallServerHooks();
        app->watcherTiming = WatcherTiming();
        ASSERT_TRUE(app->InitInstance({"kestrelmonde"}));
        app->GetOptions()->SetUserPassword("secret1", false);
        // After the application, which installs its own.
        scripted = std::make_unique<ScriptedPrompt>();
    }
    void TearDown() override {
        // The service's connection threads use the XML library: they end
        // before the application's exit shuts the library down.
        server.Stop();
        KestrelmondeDoc::maxServerMerges = 5;
        KestrelmondeView::SetSheetFactory(nullptr);
        if (app)
            app->ExitInstance(0);
        scripted.reset();
        app.reset();
    }

    // How often the watcher asks the server; a test that runs its passes
    // itself (WatcherPass) sets a period longer than it lasts.
    virtual ServerWatcherTiming WatcherTiming() const {
        return {std::chrono::milliseconds(100), std::chrono::milliseconds(10)};
    }

    // Options beside the service's, in the form of the options file's
    // attributes.
    virtual QByteArray MoreOptions() const { return {}; }

    // The server form of a project as another client writes it.
    static std::vector<uint8_t> Form(Project& project) {
        XMLSerializerPtr serializer = XMLSerializer::NewDocument(&project);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(serializer->Compress(bytes));
        return bytes;
    }

    // Bert's project "Apollo", shared with anna.
    Guid StoreApollo() { return StoreShared("Apollo", false); }
    // Bert's project of that name, shared with anna, in either server form.
    Guid StoreShared(const std::string& name, bool oldForm) {
        if (oldForm)
            return StoreOldForm(name);
        Project project;
        project.id = NewGuid();
        project.name = name;
        project.serverDocumentName = name;
        project.type = 0;
        project.user = {"anna", "bert"};
        project.AddIteration("Iteration 1");
        service.StoreAs("bert", Form(project));
        return project.id;
    }
    // Bert renames the project and stores it, in the form it is stored in.
    void BertRenames(const Guid& id, const std::string& name, bool oldForm) {
        const auto rename = [&](Project& project) { project.name = name; };
        if (oldForm)
            StoreBertsOldFormChange(GuidToString(id), rename);
        else
            BertChanges(id, rename);
    }

    // Bert (or another client of the given user) loads the stored project,
    // changes it and stores it again.
    void BertChanges(const Guid& id, const std::function<void(Project&)>& change,
                     const std::string& user = "bert") {
        const auto stored = service.Documents().at(GuidToString(id));
        Project project;
        XMLSerializerPtr serializer = XMLSerializer::NewDocument(&project);
        ASSERT_TRUE(serializer->Decompress(stored.bytes));
        change(project);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(serializer->Compress(bytes));
        service.StoreAs(user, bytes);
    }

    // Bert's project stored in the older binary form, shared with anna.
    Guid StoreOldForm(const std::string& name, const std::function<void(Project&)>& fill = {}) {
        Project old;
        old.id = NewGuid();
        old.name = name;
        old.serverDocumentName = name;
        old.type = 0;
        old.user = {"anna", "bert"};
        old.AddIteration("Iteration 1");
        if (fill)
            fill(old);
        old.MarkAllSynchronized();
        service.StoreOldFormAs("bert", GuidToString(old.id), {"anna"}, [&](int64_t revision) {
            old.serverTimestamp = revision;
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(WriteBinaryProject(old, bytes));
            return bytes;
        });
        return old.id;
    }

    // Bert renames the first iteration of the document `key` as stored now
    // and stores it again in the older binary form.
    void StoreBertsIterationName(const std::string& key) {
        StoreBertsOldFormChange(key, [](Project& bert) { bert.iterations.at(0)->name = "Bert's iteration"; });
    }
    void StoreBertsOldFormChange(const std::string& key, const std::function<void(Project&)>& change) {
        Project bert;
        ASSERT_TRUE(ReadBinaryProject(bert, service.Documents().at(key).bytes).ok);
        change(bert);
        service.StoreOldFormAs("bert", key, {"anna"}, [&](int64_t revision) {
            bert.serverTimestamp = revision;
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(WriteBinaryProject(bert, bytes));
            return bytes;
        });
    }

    std::unique_ptr<Project> StoredProject(const Guid& id) {
        auto project = std::make_unique<Project>();
        XMLSerializerPtr serializer = XMLSerializer::NewDocument(project.get());
        EXPECT_TRUE(serializer->Decompress(service.Documents().at(GuidToString(id)).bytes));
        return project;
    }

    // Bert opens the document as stored now, in either form, changes it and
    // stores it in the current form: one stored in the older form he
    // converts.
    void BertStoresOnTop(const std::string& key, const std::function<void(Project&)>& change) {
        const auto stored = service.Documents().at(key);
        Project project;
        XMLSerializerPtr serializer = XMLSerializer::NewDocument(&project);
        ASSERT_TRUE(stored.v2 ? serializer->Decompress(stored.bytes).ok
                              : ReadBinaryProject(project, stored.bytes).ok);
        change(project);
        for (auto& iteration : project.iterations)
            iteration->MarkModified(true);
        service.StoreAs("bert", Form(project));
    }

    // The document as the server holds it now, in either form.
    std::unique_ptr<Project> StoredEitherForm(const std::string& key) {
        const auto stored = service.Documents().at(key);
        auto project = std::make_unique<Project>();
        XMLSerializerPtr serializer = XMLSerializer::NewDocument(project.get());
        EXPECT_TRUE(stored.v2 ? serializer->Decompress(stored.bytes).ok
                              : ReadBinaryProject(*project, stored.bytes).ok);
        return project;
    }

    QAction* Command(int id) {
        app->Router().UpdateAll();
        return app->Router().Action(id);
    }

    KestrelmondeDoc* Active() { return dynamic_cast<KestrelmondeDoc*>(app->Documents().ActiveDocument()); }

    // Opens the first listed document through the ribbon's command.
    KestrelmondeDoc* OpenFirstFromServer() {
        ModalDriver driver;
        driver.Then([](QWidget* modal) {
            auto* dialog = qobject_cast<OpenFromServerDlg*>(modal);
            if (!dialog)
                return;
            dialog->DocumentList()->setCurrentRow(0);
            dialog->OnOkClicked();
        });
        EXPECT_TRUE(Command(cmd::OpenFromServer)->isEnabled());
        Command(cmd::OpenFromServer)->trigger();
        return Active();
    }

    static bool HasIteration(const Project& project, const std::string& name) {
        for (const auto& iteration : project.iterations)
            if (iteration->name == name)
                return true;
        return false;
    }

    void SetFault(Fault next) {
        std::lock_guard lock(faultMutex);
        faults = {std::move(next)};
    }
    // One more fault, for another operation or a later request.
    void AddFault(Fault next) {
        std::lock_guard lock(faultMutex);
        faults.push_back(std::move(next));
    }
    // The network goes with an upload: until NetworkBack, the window cannot
    // ask the server whether it stored it (after `after` such questions).
    void NetworkGoes(int after = 0) {
        AddFault({.operation = "GetProjectRowVersion",
                  .status = 503,
                  .after = after,
                  .body = "unavailable",
                  .lasting = true});
    }
    void NetworkBack() { RemoveFaults("GetProjectRowVersion"); }
    // The next upload, in either form, is also kept for the service to store
    // later, as a front end passes it on and answers before the service has
    // stored it (a page after forwarding).
    void HoldNextUpload(bool hold = true) {
        std::lock_guard lock(faultMutex);
        holdNextUpload = hold;
    }
    // The upload held back, if any; it stays held.
    std::optional<HttpRequest> HeldUpload() {
        std::lock_guard lock(faultMutex);
        return heldUpload;
    }
    // The service stores the upload held back, now.
    void StoreHeldUpload() {
        std::optional<HttpRequest> late;
        {
            std::lock_guard lock(faultMutex);
            late = std::exchange(heldUpload, std::nullopt);
        }
        ASSERT_TRUE(late.has_value());
        service.Handle(*late);
    }
    void RemoveFaults(const std::string& operation) {
        std::lock_guard lock(faultMutex);
        std::erase_if(faults, [&](const Fault& f) { return f.operation == operation; });
    }
    // The first fault that meets this request, if any; it is used up.
    std::optional<Fault> FaultFor(const HttpRequest& request) {
        std::lock_guard lock(faultMutex);
        for (auto f = faults.begin(); f != faults.end(); ++f) {
            if (request.Header("SOAPAction").find("/" + f->operation + "\"") == std::string::npos)
                continue;
            if (f->after > 0) {
                --f->after;
                return std::nullopt;
            }
            if (f->lasting)
                return *f;
            Fault met = std::move(*f);
            faults.erase(f);
            return met;
        }
        return std::nullopt;
    }
    // Every request passes here; a test may meet some its own way.
    virtual HttpResponse Answer(const HttpRequest& request) {
        if (request.Header("SOAPAction").find("/SaveProject") != std::string::npos) {
            std::lock_guard lock(faultMutex);
            if (std::exchange(holdNextUpload, false))
                heldUpload = request;
        }
        std::optional<Fault> met = FaultFor(request);
        if (met && met->unseen) {
            HttpResponse lost;
            lost.drop = true;
            return lost;
        }
        if (met && met->status != 0) {
            if (met->seen)
                service.Handle(request);
            HttpResponse refused;
            refused.status = met->status;
            refused.reason = HttpReason(met->status);
            refused.body = std::move(met->body);
            return refused;
        }
        HttpResponse response = service.Handle(request);
        DateIfAsked(response);
        if (met) {
            response.delayMs = met->delayMs;
            response.drop = met->drop;
            response.cutAfter = met->cutAfter;
        }
        return response;
    }
    // The service's answers carry the Date of its own clock, as a real
    // server's do, once a test asks for it: the rules that weigh gaps read
    // it where it is, and most tests weigh none.
    void DateIfAsked(HttpResponse& response) const {
        if (serverDates)
            response.headerLines.push_back(HttpDateLine(ServerNow()));
    }
    virtual std::chrono::system_clock::time_point ServerNow() const {
        return std::chrono::system_clock::now() + std::chrono::milliseconds(serverAheadMs.load());
    }
    // Time passes for the server and for every clock of this machine but
    // the steady one, as across a suspend.
    void Suspend(std::chrono::milliseconds passed) {
        ElapsedClock::Skip(passed);
        serverAheadMs += passed.count();
    }
    // Time passes for the server alone: a paused virtual machine counts
    // none of it, until its wall clock is set right.
    void Pause(std::chrono::milliseconds passed) { serverAheadMs += passed.count(); }
    static std::string HttpReason(int status) {
        switch (status) {
            case 401: return "Unauthorized";
            case 403: return "Forbidden";
            case 404: return "Not Found";
            case 413: return "Payload Too Large";
            case 500: return "Internal Server Error";
            case 502: return "Bad Gateway";
            case 504: return "Gateway Time-out";
            default: return "Service Unavailable";
        }
    }
    int Requests(const char* operation) const {
        int n = 0;
        for (const HttpRequest& r : server.Requests())
            if (r.Header("SOAPAction").find(std::string("/") + operation + "\"") != std::string::npos)
                ++n;
        return n;
    }

    PrivateUserFolders folders;
    ProjectServiceFake service;
    std::mutex faultMutex;
    std::vector<Fault> faults;
    std::atomic<bool> serverDates{false};
    // How far the server's clock runs ahead of this machine's real time.
    std::atomic<int64_t> serverAheadMs{0};
    bool holdNextUpload = false;
    std::optional<HttpRequest> heldUpload;
    LoopbackHttpServer server{[this](const HttpRequest& r) { return Answer(r); }};
    std::unique_ptr<KestrelmondeApp> app;
    std::unique_ptr<ScriptedPrompt> scripted;
};

// The user chose German: the application loads it as it starts.
class GermanServerWindowTest : public ServerWindowTest {
protected:
    void SetUp() override {
        Translator::SetLanguageDirectory(KM_SOURCE_DIR "/resources/Language");
        ServerWindowTest::SetUp();
    }
    void TearDown() override {
        ServerWindowTest::TearDown();
        Translator::ResetForTests();
        Translator::SetLanguageDirectory({});
    }
    QByteArray MoreOptions() const override { return " Language=\"German\""; }
};

}  // namespace km::test
