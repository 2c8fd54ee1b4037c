#include "shell/application/InstanceChannel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/PrivateFolder.h"

namespace km {

namespace {
const QByteArray kAck = QByteArrayLiteral("ACK\n");

constexpr const char* kSocketName = "/kestrelmonde.socket";

// The other end of a connected socket runs as this process's user.
bool PeerIsUs(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) ==
               0 &&
           peer.uid == ::geteuid();
}

}  // namespace

InstanceChannel::InstanceChannel(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &InstanceChannel::OnConnection);
}

QString InstanceChannel::DefaultName() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime + QLatin1String(kSocketName);
    return QString::fromStdString(PrivateTempFolderName()) + QLatin1String(kSocketName);
}

bool InstanceChannel::IsOurs() const {
    // Another local user may have made the folder or the socket first: the
    // files we would hand over are then never sent to them, nor do we
    // answer in their name.
    const std::string folder = QFileInfo(name_).absolutePath().toStdString();
    const bool folderOurs =
        folder == PrivateTempFolderName() ? MakePrivateFolder(folder) : IsPrivateFolder(folder);
    return folderOurs && AbsentOrOurs(name_.toStdString());
}

bool InstanceChannel::Send(const QString& command, int timeoutMs) const {
    if (!IsOurs())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs) || !PeerIsUs(socket))
        return false;
    QByteArray line = command.toUtf8();
    line.replace('\n', ' ');
    line.append('\n');
    socket.write(line);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer = socket.readAll();
    while (answer.size() < kAck.size()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
        answer += socket.readAll();
    }
    return answer.startsWith(kAck);
}

bool InstanceChannel::Listen() {
    if (!IsOurs())
        return false;
    // Listening replaces whatever has the name, so a live instance is asked
    // first; only a name nobody answers on (left by an instance that died)
    // is taken over.
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(300))
        return false;
    QLocalServer::removeServer(name_);
    return server_.listen(name_);
}

void InstanceChannel::OnConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxRequestBytes)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(kMaxRequestBytes).trimmed();
            socket->write(kAck);
            socket->flush();
            socket->disconnectFromServer();
            emit CommandReceived(QString::fromUtf8(line));
        });
    }
}

}  // namespace km
