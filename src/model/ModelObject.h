#pragma once
// Common base of project, iteration, story and task, so that an object path
// can be resolved to "some model object" for the undo history.

namespace km {

// Constructs an object whose GUID its reader sets (or draws only where the
// data has none): drawing one goes through the crypto library, which a
// large project would otherwise call once per object for nothing. The
// GUID stays null until then.
struct WithoutGuid {};

class ModelObject {
public:
    virtual ~ModelObject() = default;
};

}  // namespace km
