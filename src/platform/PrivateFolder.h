#pragma once
// A folder of the user's own inside a shared one (the temporary folder),
// where any local user may make a name first: it is made with mode 0700
// and checked before each use (a real folder, not a link, owned by this
// process's user, mode 0700). A name that fails the check is never used.

#include <string>

namespace km {

// $TMPDIR (else /tmp)/kestrelmonde-<uid>: the name only, not made.
std::string PrivateTempFolderName();
// True when path is a folder of ours with mode 0700: checked on the name
// (lstat) and again on the opened folder (O_NOFOLLOW), which must be the same.
bool IsPrivateFolder(const std::string& path);
// Makes path (its parent must exist) with mode 0700 when it is missing;
// true when it is then a private folder of ours.
bool MakePrivateFolder(const std::string& path);
// True when path names nothing, or a node that this process's user owns
// (links are not followed).
bool AbsentOrOurs(const std::string& path);

}  // namespace km
