#pragma once
// The small XP and SCRUM projects of the time-reporting grid tests and a
// document context whose filters and tree the tests set.
//
// Both projects have five work days from Mar 02 2026, four of them passed,
// and three stories: S-1 (coding "Form" finished on day 3, testing
// "Tests", "Plan" of the work type Design finished), S-2 (only change requests:
// "Export" issued on day 3, "Print" not issued by the last passed day) and
// S-3 (testing "Docs", finished).

#include "grid/GridDocumentContext.h"
#include "grid/RowsTestTools.h"
#include "grid/control/CGridCellBase.h"
#include "grid/control/GridStore.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/xml/XMLSerializer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace km::test {

struct GridFixture {
    std::unique_ptr<Project> project = std::make_unique<Project>();
    std::shared_ptr<XMLSerializer> serializer = XMLSerializer::NewDocument(project.get());

    explicit GridFixture(const std::string& name) {
        const std::string path = std::string(KM_FIXTURES_DIR) + "/xml/" + name;
        const ReadResult read = serializer->LoadFile(path, nullptr);
        EXPECT_TRUE(read) << path << " " << read.code << ": " << read.text;
    }
    Iteration* GetIteration() const { return project->iterations.at(0).get(); }
    Story* GetStory(int index) const { return GetIteration()->stories.at(static_cast<size_t>(index)).get(); }
};

class TestGridContext : public GridDocumentContext {
public:
    int32_t workType = -1;
    int status = 0;
    bool lastDayOnly = false;
    bool hasTree = true;
    std::vector<const ModelObject*> requests;
    // What the tree does with a request (the real one posts a queued call).
    std::function<void(const ModelObject&)> onRequest;

    bool IsLastDayOnlyMode() const override { return lastDayOnly; }
    int32_t GetWorkTypeFilter() const override { return workType; }
    int GetWorkStatusFilter() const override { return status; }
    bool RequestNodeSelection(const ModelObject& object) override {
        if (!hasTree)
            return false;
        requests.push_back(&object);
        if (onRequest)
            onRequest(object);
        return true;
    }
};

inline bool IsBold(const GridStore& grid, int row, int col) {
    return grid.GetItemFont(row, col).lfWeight == 700;
}

inline int Image(const GridStore& grid, int row, int col) {
    return grid.GetCell(row, col)->GetImage();
}

using Texts = std::vector<std::u16string>;

}  // namespace km::test
