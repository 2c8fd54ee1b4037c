#pragma once
// Reads a project from the server into a project object, in either of the
// two forms the server keeps, with the settings dialog offered after a
// failed call.

#include <cstdint>
#include <span>
#include <vector>

#include "model/ReadResult.h"
#include "model/xml/XMLSerializer.h"
#include "platform/Guid.h"

namespace km {

class Project;

// The slot gets a new serializer bound to the project. False after the
// user gave up, or when the reply could not be read (the message is shown).
// xmlForm, when given, tells whether the server kept the project in its
// current (XML) form rather than the older binary one; deleted, when given,
// gets the objects the copy names as deleted (see ReadServerCopy).
bool LoadProjectFromServer(Project& project, XMLSerializerPtr& serializer, const Guid& guid,
                           bool* xmlForm = nullptr, std::vector<Guid>* deleted = nullptr);

// Appends the iterations, stories and tasks that the project names as
// deleted, as its server form names them.
void CollectDeleted(const Project& project, std::vector<Guid>& deleted);

// Reads the server's form of a project as every copy from the server is
// read: day records as the grids show them, every object synchronized and
// not new. The iterations, stories and tasks that the revision names as
// deleted go into `deleted` (when given) before the marks holding them are
// cleared. Throws when memory runs out.
ReadResult ReadServerCopy(std::span<const uint8_t> bytes, bool currentForm, Project& project,
                          XMLSerializerPtr& serializer, std::vector<Guid>* deleted = nullptr);

}  // namespace km
