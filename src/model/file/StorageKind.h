#pragma once
// How a document's project is stored: the three file formats (equal to the
// sniffer's results) and the project server.

namespace km {

enum StorageKind : int {
    StorageBinary = 0,
    StorageCompressedXml = 1,
    StoragePlainXml = 2,
    StorageServer = 3,
};

}  // namespace km
