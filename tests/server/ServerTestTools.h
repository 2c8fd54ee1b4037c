#pragma once
// Helpers of the server client's tests: a temporary folder, running
// commands (openssl, the proxies) and a transport set up for a request.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/TextEncoding.h"
#include "server/CurlAtlSoapClient.h"

extern char** environ;

namespace km::test {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "km-server-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline bool RunQuietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool HaveProgram(const std::string& name) {
    return RunQuietly("command -v " + name);
}

// A self-signed certificate for the given subjectAltName, made with the
// openssl command.
inline bool MakeCertificate(const std::string& cert, const std::string& key, const std::string& altNames) {
    return RunQuietly(
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=kestrelmonde-test"
        " -keyout " +
        key + " -out " + cert + " -addext subjectAltName=" + altNames);
}

// A child process that this test started, ended by its own id.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv) {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// A transport aimed at url with a small request body already written.
inline void PrepareTransport(CurlAtlSoapClient& client, const std::string& url,
                             const std::string& body = "<x/>") {
    client.SetUrl(Utf8ToWide(url));
    client.RequestStream() = body;
}

inline std::string ResponseText(CurlAtlSoapClient& client) {
    return std::string(client.ResponseStream().Remaining());
}

}  // namespace km::test
