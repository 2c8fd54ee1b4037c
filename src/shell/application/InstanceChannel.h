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

    // $XDG_RUNTIME_DIR/kestrelmonde.socket, or kestrelmonde.socket in the
    // user's private folder of the temporary folder (platform/PrivateFolder.h)
    // where there is no runtime folder.
    static QString DefaultName();

    // Both ends check the channel before each use: its folder is ours with
    // mode 0700, not a link (the private folder is made when missing), and
    // whatever has the name is ours. Otherwise the program runs alone.

    // Second start: true when a running instance of this user acknowledged
    // the command (the listener's own user is checked before anything is
    // sent).
    bool Send(const QString& command, int timeoutMs = 3000) const;
    // First start: take the name over (a stale socket of a crashed instance
    // is removed). False when it cannot listen.
    bool Listen();
    const QString& Name() const { return name_; }

signals:
    void CommandReceived(const QString& command);

private:
    bool IsOurs() const;
    void OnConnection();

    QString name_;
    QLocalServer server_;
};

}  // namespace km
