#pragma once
// What the old binary form (a .qvl file, or a server document kept in the
// older form) cannot hold of a project, so that a save can name it before
// it writes. The form keeps no work types of the project's own (a task's
// type becomes Coding unless it is Testing; a resource of such a type
// becomes Coding), no e-mail addresses, and its
// texts in a single-byte code page. Its dates are 32-bit: that is a
// refusal of its own (FirstDateBeyondBinaryFormat).

#include <cstddef>
#include <string>
#include <vector>

namespace km {

class Project;

// A count and the first few names, in the project's order.
struct NamedCount {
    static constexpr size_t kNamesKept = 3;
    size_t count = 0;
    std::vector<std::string> names;

    void Add(const std::string& name) {
        if (names.size() < kNamesKept)
            names.push_back(name);
        ++count;
    }
};

struct BinaryFormatLoss {
    // Work types the file does not keep: every one but the predefined three.
    NamedCount workTypes;
    // Tasks whose work type reads back as Coding (any but Coding and Testing).
    NamedCount tasks;
    // Resources of one of those work types: they become Coding.
    NamedCount resources;
    // Characters the code page lacks (written as '?'), or that follow a zero
    // character (cut off), and the texts that hold them, named in full.
    size_t characters = 0;
    NamedCount texts;
    NamedCount emails;

    // Whether reading back changes what undo images hold of the objects:
    // every loss but the e-mail addresses, which no image holds.
    bool ChangesImages() const {
        return workTypes.count != 0 || tasks.count != 0 || resources.count != 0 || characters != 0;
    }

    bool Empty() const {
        return workTypes.count == 0 && tasks.count == 0 && resources.count == 0 && characters == 0 &&
               emails.count == 0;
    }
};

// One pass over the project's fields, without writing the image: a text
// of plain ASCII costs a scan of its bytes. Reading back what the form
// writes gives the project without exactly what this lists (the tree's
// selection path apart, which is no content).
BinaryFormatLoss FindBinaryFormatLoss(const Project& project);

// The characters of `text` that the binary form does not keep.
size_t CharactersBeyondBinaryForm(const std::string& text);

// The project as the binary form holds it: its whole image written and
// read into `out`, finished as an open finishes a project it read
// (synchronized, day records as the grids show them). False when the image
// could not be made or read; memory running out throws.
bool ReadBackBinaryForm(Project& project, Project& out);

}  // namespace km
