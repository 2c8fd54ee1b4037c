/*
 * Gives the host's two optional hooks their plain forms: run directly, prepare nothing.
 */
#include "model/file/ProjectFileHost.h"

namespace km {

bool ProjectFileHost::Run(ProjectFileStage, const std::function<bool()>& work) {
    return work();
}

void ProjectFileHost::PrepareForUse(Project&) {}

}  // namespace km
