#pragma once
// The small projects of tests/fixtures/charts and what the program charts
// make of them.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "model/Project.h"
#include "model/figures/ChartWorkTypes.h"
#include "model/xml/XMLSerializer.h"

namespace km::test {

inline std::string ChartFixture(const std::string& name) {
    return std::string(KM_FIXTURES_DIR) + "/charts/" + name;
}

inline std::unique_ptr<Project> LoadChartProject(const std::string& name) {
    auto project = std::make_unique<Project>();
    auto serializer = XMLSerializer::NewDocument(project.get());
    const ReadResult read = serializer->LoadFile(ChartFixture(name), nullptr);
    EXPECT_TRUE(read) << name << " code " << read.code << ": " << read.text;
    return project;
}

inline std::string ReadGolden(const std::string& name) {
    std::ifstream in(ChartFixture(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The three process-wide chart filters back at "all work types" when a
// test ends, whatever it chose.
struct ChartFiltersReset {
    ChartFiltersReset() { Reset(); }
    ~ChartFiltersReset() { Reset(); }
    static void Reset() { ScopeChartWorkType = TrackChartWorkType = ProjectChartWorkType = -1; }
};

}  // namespace km::test
