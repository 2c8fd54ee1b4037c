#pragma once
// Puts the property sheets into every project view: the factory that makes
// the sheet of a selected object. Kinds whose sheet is not here yet keep
// the view's plain naming of the object. The pages' exports take their
// title from the active project.

namespace km {

void InstallPropertySheets();

}  // namespace km
