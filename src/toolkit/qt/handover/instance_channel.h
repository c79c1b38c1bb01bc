#pragma once
// The local channel between a second start and the running shell of the same user, over a
// QLocalServer/QLocalSocket whose name the platform layer gives (a socket in the user's
// private runtime folder, or a pipe only the user may open). The message is the hand-over
// of startup/handover.h.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "common/diagnostics.h"
#include "startup/handover.h"

class QLocalServer;
class QLocalSocket;

namespace orvanta::toolkit::qt {

class InstanceServer final : public QObject {
public:
    using Taken = std::function<void(const startup::Handover& handover)>;
    InstanceServer(QString name, Taken taken, Diagnostics& diagnostics, QObject* parent);

    // Starts listening, in place of a channel that a shell which ended without closing it
    // left behind (only the holder of the storage folder listens, so no other one is
    // there). False when the channel cannot be made.
    bool listen();

private:
    void accept();
    void read(QLocalSocket* client);
    void drop(QLocalSocket* client, const std::string& reason);
    // Takes a client out of the ones being served; it no longer holds a place.
    void forget(QLocalSocket* client);

    QString name_;
    Taken taken_;
    Diagnostics& diagnostics_;
    QLocalServer* server_ = nullptr;
    std::vector<QLocalSocket*> clients_;  // being served, oldest first
};

// The second start's side: hands the message to the shell listening on name. True once that
// shell answered that it took it, all within wait_ms; false otherwise (nobody listens, or
// the shell there is stopped, hanging or ending).
bool hand_over(const QString& name, const startup::Handover& handover, int wait_ms);

}  // namespace orvanta::toolkit::qt
