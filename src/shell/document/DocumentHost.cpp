/*
 * Keeps the registered host in one global; null until SetInstance stores one.
 */
#include "shell/document/DocumentHost.h"

namespace km {

namespace {
DocumentHost* g_host = nullptr;
}  // namespace

DocumentHost* DocumentHost::Instance() {
    return g_host;
}

void DocumentHost::SetInstance(DocumentHost* host) {
    g_host = host;
}

}  // namespace km
