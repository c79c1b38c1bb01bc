#include "toolkit/qt/handover/instance_channel.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QVariant>
#include <algorithm>

#include "platform/platform.h"

namespace orvanta::toolkit::qt {
namespace {

// Clients served at once. When all are taken, the one that has waited longest without a whole
// message makes room for the newest: a second start sends its message as soon as it is
// connected, so clients that connect and send nothing cannot keep it out.
constexpr std::size_t MAX_CLIENTS = 32;
// How long a client may take to send its message.
constexpr int CLIENT_DEADLINE_MS = startup::HANDOVER_WAIT_MS;

constexpr char BUFFER_PROPERTY[] = "orvanta_handover";
constexpr char DONE_PROPERTY[] = "orvanta_handover_done";

// Marks the client as answered or dropped; false when it was already.
bool finish(QLocalSocket* client) {
    if (client->property(DONE_PROPERTY).toBool()) return false;
    client->setProperty(DONE_PROPERTY, true);
    client->setProperty(BUFFER_PROPERTY, QVariant());
    return true;
}

}  // namespace

InstanceServer::InstanceServer(QString name, Taken taken, Diagnostics& diagnostics, QObject* parent)
    : QObject(parent), name_(std::move(name)), taken_(std::move(taken)), diagnostics_(diagnostics) {}

bool InstanceServer::listen() {
    if (name_.isEmpty()) return false;
    QLocalServer::removeServer(name_);
    server_ = new QLocalServer(this);
    // Only the user: the socket file's mode, or the pipe's access list.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) return false;
    QObject::connect(server_, &QLocalServer::newConnection, this, [this] { accept(); });
    return true;
}

void InstanceServer::accept() {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
        if (!platform::local_peer_is_same_user(client->socketDescriptor())) {
            client->abort();
            client->deleteLater();
            continue;
        }
        if (clients_.size() >= MAX_CLIENTS) drop(clients_.front(), "made room for a newer connection");
        clients_.push_back(client);
        QObject::connect(client, &QObject::destroyed, this, [this, client] { forget(client); });
        QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        QObject::connect(client, &QLocalSocket::readyRead, this, [this, client] { read(client); });
        QTimer::singleShot(CLIENT_DEADLINE_MS, client, [this, client] { drop(client, "no whole message in time"); });
        read(client);
    }
}

void InstanceServer::read(QLocalSocket* client) {
    if (client->property(DONE_PROPERTY).toBool()) return;
    QByteArray buffer = client->property(BUFFER_PROPERTY).toByteArray();
    // Never more than the longest message and its line feed.
    buffer += client->read(static_cast<qint64>(startup::MAX_HANDOVER_BYTES) + 1 - buffer.size());
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0) {
        if (buffer.size() > static_cast<qsizetype>(startup::MAX_HANDOVER_BYTES)) {
            drop(client, "longer than " + std::to_string(startup::MAX_HANDOVER_BYTES) + " bytes");
            return;
        }
        client->setProperty(BUFFER_PROPERTY, buffer);
        return;
    }
    auto handover = startup::decode_handover(std::string_view(buffer.constData(), static_cast<std::size_t>(end)));
    if (!handover) {
        drop(client, handover.error().description);
        return;
    }
    if (QDateTime::currentMSecsSinceEpoch() > handover->deadline_ms - startup::HANDOVER_MARGIN_MS) {
        drop(client, "read after the second start had stopped waiting for an answer");
        return;
    }
    // Answered once and closed: a second message on the same connection is not read.
    forget(client);
    finish(client);
    client->write(startup::HANDOVER_TAKEN.data(), static_cast<qint64>(startup::HANDOVER_TAKEN.size()));
    client->flush();
    client->disconnectFromServer();
    taken_(*handover);
}

void InstanceServer::forget(QLocalSocket* client) {
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

void InstanceServer::drop(QLocalSocket* client, const std::string& reason) {
    forget(client);
    if (!finish(client)) return;
    diagnostics_.write_line(startup::HANDOVER_DROPPED_MESSAGE, reason);
    client->abort();
    client->deleteLater();
}

bool hand_over(const QString& name, const startup::Handover& handover, int wait_ms) {
    if (name.isEmpty()) return false;
    QElapsedTimer clock;
    clock.start();
    startup::Handover message_of = handover;
    message_of.deadline_ms = QDateTime::currentMSecsSinceEpoch() + wait_ms;
    const auto left = [&] { return std::max<qint64>(0, wait_ms - clock.elapsed()); };
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(static_cast<int>(left()))) return false;
    const std::string message = startup::encode_handover(message_of);
    socket.write(message.data(), static_cast<qint64>(message.size()));
    while (socket.bytesToWrite() > 0) {
        if (left() == 0 || !socket.waitForBytesWritten(static_cast<int>(left()))) return false;
    }
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() <= 64) {
        if (socket.bytesAvailable() == 0 && (left() == 0 || !socket.waitForReadyRead(static_cast<int>(left())))) break;
        answer += socket.readAll();
    }
    return answer == QByteArray(startup::HANDOVER_TAKEN.data(), static_cast<qsizetype>(startup::HANDOVER_TAKEN.size()));
}

}  // namespace orvanta::toolkit::qt
