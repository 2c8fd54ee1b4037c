#pragma once
// The project web service on loopback and the options aimed at it, as the
// server dialogs' tests need them.

#include <gtest/gtest.h>

#include <QApplication>

#include "core/GuidText.h"
#include "core/Options.h"
#include "platform/ScriptedPrompt.h"
#include "server/ServerCalls.h"
#include "server/peer/LoopbackHttpServer.h"
#include "server/peer/ProjectServiceFake.h"
#include "support/ModalDriver.h"

namespace km::test {

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        options.Load();
        options.SetAttribute("WebServiceURL", server.Url());
        options.Save();
        service.AddUser("anna", "secret1");
        service.AddUser("bert", "secret2");
        options.SetUserLogin("anna", false);
        options.SetUserPassword("secret1", false);
    }

    // Stores a document on the server as user login; returns its GUID.
    Guid Store(const std::string& name, const std::string& login = "anna") {
        const Guid id = NewGuid();
        service.StoreAs(login, MakeServerForm(ProjectXml(GuidToString(id), name)));
        return id;
    }

    // How many requests of this operation reached the server.
    int Calls(const std::string& operation) const {
        int n = 0;
        for (const HttpRequest& r : server.Requests())
            if (r.Header("SOAPAction").find("/" + operation + "\"") != std::string::npos)
                ++n;
        return n;
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (size_t i = 0; i < prompt.shown.size(); ++i)
            out.push_back(prompt.Text(i));
        return out;
    }

    ProjectServiceFake service;
    LoopbackHttpServer server{service.Handler()};
    Options options;
    ScriptedPrompt prompt;
};

}  // namespace km::test
