#include "shell/application/InstanceChannel.h"

#include <QDir>
#include <QLocalSocket>

#include <unistd.h>

namespace km {

namespace {
const QByteArray kAck = QByteArrayLiteral("ACK\n");
}

InstanceChannel::InstanceChannel(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &InstanceChannel::OnConnection);
}

QString InstanceChannel::DefaultName() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime + QStringLiteral("/kestrelmonde.socket");
    return QDir::tempPath() + QStringLiteral("/kestrelmonde-%1.socket").arg(getuid());
}

bool InstanceChannel::Send(const QString& command, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs))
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
