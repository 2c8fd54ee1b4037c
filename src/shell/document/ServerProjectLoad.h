#pragma once
// Reads a project from the server into a project object, in either of the
// two forms the server keeps, with the settings dialog offered after a
// failed call.

#include "model/xml/XMLSerializer.h"
#include "platform/Guid.h"

namespace km {

class Project;

// The slot gets a new serializer bound to the project. False after the
// user gave up, or when the reply could not be read (the message is shown).
bool LoadProjectFromServer(Project& project, XMLSerializerPtr& serializer, const Guid& guid);

}  // namespace km
