#pragma once
// The per-user channel between instances of the application: the running
// instance listens on a local socket that only its user can reach; a second
// start hands it a command (open a file) and ends. Every request is
// acknowledged at once, before it is carried out.

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace km {

class InstanceChannel : public QObject {
    Q_OBJECT
public:
    // Longest request line read from a peer; anything longer is dropped.
    static constexpr int kMaxRequestBytes = 64 * 1024;

    explicit InstanceChannel(QString name = DefaultName(), QObject* parent = nullptr);

    // $XDG_RUNTIME_DIR/kestrelmonde.socket, or a per-user name in the
    // temporary folder where there is no runtime folder.
    static QString DefaultName();

    // Second start: true when a running instance acknowledged the command.
    bool Send(const QString& command, int timeoutMs = 3000) const;
    // First start: take the name over (a stale socket of a crashed instance
    // is removed). False when it cannot listen.
    bool Listen();
    const QString& Name() const { return name_; }

signals:
    void CommandReceived(const QString& command);

private:
    void OnConnection();

    QString name_;
    QLocalServer server_;
};

}  // namespace km
