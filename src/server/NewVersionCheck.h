#pragma once
// The check for a newer published version: one download of the version
// file the maker publishes, over HTTPS with the certificate and host
// verified, compared with the built-in version. Every failure is silent and
// counts as "no newer version"; the downloaded file is only read, never run.

#include <functional>
#include <string>
#include <string_view>

#include "core/Options.h"

typedef void CURL;

namespace km {

struct PadResult {
    bool error = true;
    bool newer = false;
};

// Where and how the version file is fetched.
struct NewVersionCheckSettings {
    std::string url;     // options attribute "NewVersionURL", else the default
    std::string caFile;  // options attribute "NewVersionCAFile": PEM authorities of a private mirror
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 20000;
    int major = 6;
    int minor = 50;
};

std::string GetDefaultNewVersionURL();
NewVersionCheckSettings ReadNewVersionCheckSettings(const Options& options);

// The published "Program_Version" against the built-in version; a file
// without it is no error and not newer. Parsed without network access and
// without entities.
PadResult ParsePadVersion(std::string_view bytes, int major = 6, int minor = 50);

// The proxy of the options: an address is used whether or not the proxy is
// switched on; without one, no proxy at all.
bool SetCurlProxyFromOptions(CURL* curl, const ConnectionSettings& settings);
// The proxy that the environment names (https_proxy, all_proxy, no_proxy).
bool SetCurlEnvironmentProxy(CURL* curl);

// One attempt with the given proxy setter.
PadResult DownloadPadFile(const NewVersionCheckSettings& settings,
                          const std::function<bool(CURL*)>& setProxy);

// The options' proxy first and, when that attempt fails, the environment's.
bool CheckForNewVersion(const NewVersionCheckSettings& settings, const ConnectionSettings& connection);
// The same with the installed options; false without them.
bool CheckForNewVersion();

}  // namespace km
