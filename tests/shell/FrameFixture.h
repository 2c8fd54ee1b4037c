/*
 * Builds a main frame over a new command router and document manager, with the language option's
 * read, write and list callbacks bound to the fixture's own fields. Tests can then set the option
 * directly and count how often it is stored. SetUp calls Build with no language files, and
 * subclasses may call it again with their own list. The command route puts the active document
 * ahead of the frame.
 */
#pragma once
// A main frame with its router and document manager, as the application
// wires them, for the ribbon and filter tests.

#include <gtest/gtest.h>

#include <QAction>

#include <memory>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "shell/application/RecentFileList.h"
#include "shell/document/DocumentManager.h"
#include "shell/frame/CommandRouter.h"
#include "shell/frame/MainFrame.h"

namespace km::test {

class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override { Build(); }

    void Build(std::vector<std::string> languageFiles = {}) {
        languages = std::move(languageFiles);
        router = std::make_unique<CommandRouter>();
        documents = std::make_unique<DocumentManager>();
        documents->SetRecentFileList(&recent);
        MainFrameServices services;
        services.getLanguage = [this] { return language; };
        // Each store is counted, so a test can check that a choice was not stored.
        services.setLanguage = [this](const std::string& value) {
            language = value;
            ++languageSaves;
        };
        services.listLanguages = [this] { return languages; };
        frame = std::make_unique<MainFrame>(*router, *documents, &recent, std::move(services));
        ASSERT_TRUE(frame->Create());
        // The route is rebuilt on each update, so it follows whichever document is active at that
        // moment.
        router->SetRouteProvider([this] {
            std::vector<CommandTarget*> route;
            if (ShellDocument* document = documents->ActiveDocument())
                route.push_back(document);
            route.push_back(frame.get());
            return route;
        });
        auto docTemplate = std::make_unique<StubTemplate>();
        stubTemplate = docTemplate.get();
        documents->SetTemplate(std::move(docTemplate));
        router->UpdateAll();
    }

    // The frame was built on the router and document manager, so it is destroyed before them.
    void TearDown() override {
        frame.reset();
        documents.reset();
        router.reset();
    }

    StubDocument* OpenStub(const std::u16string& path) {
        auto* document = static_cast<StubDocument*>(documents->OpenDocumentFile(path));
        // Refreshes each action's state for the newly active document.
        router->UpdateAll();
        return document;
    }

    std::string language;
    std::vector<std::string> languages;
    int languageSaves = 0;
    RecentFileList recent;
    std::unique_ptr<CommandRouter> router;
    std::unique_ptr<DocumentManager> documents;
    std::unique_ptr<MainFrame> frame;
    StubTemplate* stubTemplate = nullptr;
};

}  // namespace km::test
