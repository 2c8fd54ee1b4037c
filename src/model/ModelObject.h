#pragma once
// Common base of project, iteration, story and task, so that an object path
// can be resolved to "some model object" for the undo history.

namespace km {

class ModelObject {
public:
    virtual ~ModelObject() = default;
};

}  // namespace km
