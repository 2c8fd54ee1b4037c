#pragma once
// Points the user's data, config and runtime folders (profile, options and
// the instance socket) into a temporary folder of the test's own for the
// life of the object, so that a test neither reads nor changes the
// developer's and never meets another test's running instance.

#include <QByteArray>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace km::test {

class PrivateUserFolders {
public:
    PrivateUserFolders();
    ~PrivateUserFolders();
    PrivateUserFolders(const PrivateUserFolders&) = delete;
    PrivateUserFolders& operator=(const PrivateUserFolders&) = delete;

    // A path inside the temporary folder.
    QString Path(const QString& relative) const { return dir_.filePath(relative); }
    // The options file with these attributes of its one element, and no
    // version check. False: not written.
    bool WriteOptions(const QByteArray& attributes) const;
    // Options that sign anna in at the project service at `url`, with her
    // password remembered, and `more` attributes.
    bool WriteServerOptions(const std::string& url, const QByteArray& more = {}) const;

private:
    QTemporaryDir dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace km::test
