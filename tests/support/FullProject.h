#pragma once
// A small project holding every kind of content a shared document carries:
// its users and their e-mail addresses, a work type of its own, resources
// with hourly rates under a budget password, a story described in rich
// text, tasks with day records, and a name outside any single-byte code
// page. Header-only; the program links the project generator.

#include <memory>
#include <string>
#include <vector>

#include "generator/ProjectGenerator.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Resource.h"
#include "model/ResourceList.h"
#include "model/Story.h"
#include "model/WorkTypeList.h"

namespace km::test {

constexpr const char16_t* kFullProjectBudgetPassword = u"budget";

inline std::unique_ptr<Project> FullProject(const std::string& name, const std::vector<std::string>& users) {
    bench::GeneratorOptions shape;
    shape.iterations = 2;
    shape.storiesPerIteration = 2;
    shape.tasksPerStory = 2;
    shape.workDays = 10;
    shape.scrum = true;
    std::unique_ptr<Project> project = bench::GenerateProject(shape);
    project->id = NewGuid();
    project->name = name;
    project->serverDocumentName = name;
    project->user = users;
    for (const std::string& login : users)
        project->email.push_back(login + "@łódź.example.org");
    project->workTypes->Add(WorkType{.name = "Review", .trackable = 1}, project->workTypes->GetNextId());
    Story& story = *project->iterations.at(0)->stories.at(0);
    story.description = "Zażółć gęślą jaźń";
    const std::string rtf = R"({\rtf1\ansi\deff0 {\b Za\u380?\'3f\'f3\u322?\'3f} story})";
    story.rtf.assign(rtf.begin(), rtf.end());
    project->passwordHash = Project::PasswordHash(kFullProjectBudgetPassword);
    project->password = kFullProjectBudgetPassword;
    float rate = 40.0f;
    for (const auto& iteration : project->iterations) {
        for (const auto& resource : iteration->resources->resources) {
            resource->SetRate(rate += 5.0f);
            resource->EncryptRate(kFullProjectBudgetPassword);
        }
    }
    project->MarkAllSynchronized();
    return project;
}

}  // namespace km::test
