#include "model/file/ProjectFileHost.h"

namespace km {

bool ProjectFileHost::Run(ProjectFileStage, const std::function<bool()>& work) {
    return work();
}

}  // namespace km
