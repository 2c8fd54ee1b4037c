/*
 * Points XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR at subfolders of the object's
 * temporary folder, saving each earlier value so that the destructor can put it back, and writes
 * options files into the redirected data folder.
 */
#include "PrivateUserFolders.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace km::test {

PrivateUserFolders::PrivateUserFolders() {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
        const char* old = std::getenv(name);
        // An unset variable is saved as nullopt, so the destructor unsets it again rather than
        // setting it empty.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        // The folder is the lowercased variable name, so "XDG_DATA_HOME" becomes "xdg_data_home",
        // the prefix WriteOptions relies on.
        const QString folder = dir_.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(folder);
        // The runtime folder must be private, or Qt refuses to use it.
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        setenv(name, folder.toLocal8Bit().constData(), 1);
    }
}

PrivateUserFolders::~PrivateUserFolders() {
    for (const auto& [name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

bool PrivateUserFolders::WriteOptions(const QByteArray& attributes) const {
    const QString folder = Path("xdg_data_home/Kestrelmonde");
    QDir().mkpath(folder);
    QFile file(folder + "/options.xml");
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = "<?xml version=\"1.0\"?>\n<kestrelmonde><options " + attributes +
                            " DisableNewVersionCheck=\"true\"/></kestrelmonde>\n";
    // A short write also gives false.
    return file.write(text) == text.size();
}

bool PrivateUserFolders::WriteServerOptions(const std::string& url, const QByteArray& more) const {
    // `more` follows the closing quote directly, so it must begin with a space.
    return WriteOptions("WebServiceURL=\"" + QByteArray::fromStdString(url) +
                        "\" UserLogin=\"anna\" RememberPassword=\"true\"" + more);
}

}  // namespace km::test
