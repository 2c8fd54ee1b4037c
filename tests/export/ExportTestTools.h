#pragma once
// Grids and charts for the writers, and the outside tools that read the
// written files back: unzip, xmllint and LibreOffice in headless mode.

#include "export/ExportSources.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace km::test {

// A grid given row by row; every column 64 px wide unless set.
class TableGrid : public ExportGridSource {
public:
    explicit TableGrid(std::vector<std::vector<ExportCell>> rows, std::vector<int> widths = {})
        : rows_(std::move(rows)), widths_(std::move(widths)) {}
    static TableGrid FromTexts(const std::vector<std::vector<std::u16string>>& texts) {
        std::vector<std::vector<ExportCell>> rows;
        for (const auto& line : texts) {
            rows.emplace_back();
            for (const auto& text : line)
                rows.back().push_back(ExportCell{text});
        }
        return TableGrid(std::move(rows));
    }

    int GetRowCount() const override { return static_cast<int>(rows_.size()); }
    int GetColumnCount() const override { return rows_.empty() ? 0 : static_cast<int>(rows_[0].size()); }
    int GetColumnWidth(int col) const override {
        return static_cast<size_t>(col) < widths_.size() ? widths_[static_cast<size_t>(col)] : 64;
    }
    ExportCell GetCell(int row, int col) const override {
        return rows_[static_cast<size_t>(row)][static_cast<size_t>(col)];
    }

private:
    std::vector<std::vector<ExportCell>> rows_;
    std::vector<int> widths_;
};

// Keeps the range a writer set and counts its steps.
struct RecordedProgress : ExportProgress {
    void SetRange(int, int high) override { upper = high; }
    void SetStep(int) override {}
    void StepIt() override { ++steps; }
    int upper = -1;
    int steps = 0;
};

// A valid 2 x 2 PNG.
inline std::vector<unsigned char> TinyPng() {
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd,
        0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x16, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
        0xcf, 0xc0, 0xf0, 0x1f, 0x08, 0x18, 0x18, 0xfe, 0x03, 0x00, 0x1f, 0xea, 0x04, 0xfc, 0x88,
        0xae, 0x6d, 0xc9, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    return {std::begin(bytes), std::end(bytes)};
}

inline std::string RunCommand(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int rc = pclose(pipe);
    if (status)
        *status = rc;
    return output;
}

inline std::string Quote(const std::string& path) {
    return "'" + path + "'";
}

inline std::string ZipListing(const std::string& path) {
    return RunCommand("unzip -l " + Quote(path));
}
inline std::string ZipEntry(const std::string& path, const std::string& entry) {
    return RunCommand("unzip -p " + Quote(path) + " " + Quote(entry));
}
// The names of the archive's entries in their order.
inline std::vector<std::string> ZipNames(const std::string& path) {
    std::vector<std::string> names;
    std::istringstream lines(RunCommand("unzip -Z1 " + Quote(path)));
    for (std::string line; std::getline(lines, line);)
        names.push_back(line);
    return names;
}
inline bool XmlLintAccepts(const std::string& xml, const std::string& folder) {
    const std::string file = folder + "/lint.xml";
    std::ofstream(file, std::ios::binary) << xml;
    int status = -1;
    RunCommand("xmllint --noout " + Quote(file), &status);
    return status == 0;
}

// LibreOffice writes the CSV in its own locale's number format, which the
// tests' second, German run would change: it runs in the C locale.
inline const std::string kSoffice = "LC_ALL=C.UTF-8 LANG=C.UTF-8 soffice -env:UserInstallation=file://";

inline bool HaveSoffice() {
    return !RunCommand("command -v soffice").empty();
}

// LibreOffice reads the file and writes its first sheet as UTF-8 CSV.
inline std::string SofficeCsv(const std::string& file, const std::string& folder) {
    const std::string out = folder + "/csv";
    std::filesystem::create_directories(out);
    RunCommand(kSoffice + folder +
               "/lo-profile --headless --convert-to "
               "'csv:Text - txt - csv (StarCalc):44,34,76' --outdir " +
               Quote(out) + " " + Quote(file));
    const std::string csv = out + "/" + std::filesystem::path(file).stem().string() + ".csv";
    std::ifstream in(csv, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

#define KM_REQUIRE_SOFFICE()        \
    if (!::km::test::HaveSoffice()) \
    GTEST_SKIP() << "soffice (package libreoffice-calc-nogui) is not installed"

// A fresh folder for one test.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/km-export-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// One LibreOffice run for many files (it starts slowly); the CSV of each
// file by its path. Files of one call must differ in their stems.
inline std::map<std::string, std::string> SofficeCsvs(const std::vector<std::string>& files,
                                                      const std::string& folder, const std::string& outName) {
    const std::string out = folder + "/" + outName;
    std::filesystem::create_directories(out);
    std::string command =
        kSoffice + folder +
        "/lo-profile --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir " +
        Quote(out);
    for (const std::string& file : files)
        command += " " + Quote(file);
    RunCommand(command);
    std::map<std::string, std::string> csvs;
    for (const std::string& file : files)
        csvs[file] = ReadFile(out + "/" + std::filesystem::path(file).stem().string() + ".csv");
    return csvs;
}

}  // namespace km::test
