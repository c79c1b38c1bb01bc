#pragma once
// The transport of the page-to-host channel over Qt WebEngine: a scheme handler that
// answers the pages' requests, and a per-page request interceptor that stamps each of them
// with the secret of the window whose page made it. The handler also keeps the channel's
// documents: each is open for as long as the engine keeps its hold request open, and the
// engine cancels that request when the document goes; only the shell's own script world can
// make a hold, proven with a key of the handler's. What a call may do is decided above,
// from the window the secret names and from the initiator the engine reports; nothing the
// page writes into the request takes part, and the document token only says which of the
// caller's documents a call belongs to.

#include <QByteArray>
#include <QPointer>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>
#include <functional>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QtGlobal>

#include "common/result.h"
#include "toolkit/ops/channel_script.h"
#include "toolkit/ops/documents.h"

class QWebEngineUrlRequestJob;

namespace orvanta::toolkit::qt {

// Must run before the QApplication exists, like the content scheme.
void register_channel_scheme(const std::string& name);

inline constexpr char CHANNEL_WINDOW_HEADER[] = "X-Orvanta-Window";

// Where this engine's calls carry their arguments, as the shell world's script is told: Qt
// 6.7 gives a scheme handler the request body; before it, only the address reaches it.
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
inline constexpr ops::CallCarrier CHANNEL_CARRIER = ops::CallCarrier::Body;
#else
inline constexpr ops::CallCarrier CHANNEL_CARRIER = ops::CallCarrier::Address;
#endif

// A fresh random secret per window: pages never see it.
QByteArray make_window_secret();

class ChannelInterceptor final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    ChannelInterceptor(QByteArray scheme, QByteArray secret, QObject* parent);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    QByteArray scheme_;
    QByteArray secret_;
};

// One request to the channel, as the engine delivered it.
struct ChannelRequest {
    QByteArray secret;     // the window's, as the interceptor stamped it; empty when absent
    QUrl initiator;        // the origin of the document that made the request
    std::string document;  // the token the request names, as written
    std::string operation;
    std::string args;
};

// What the handler asks of the application.
struct ChannelHost {
    // The window a document of this caller may be opened in: the window the secret names,
    // when the initiator is one of the application's own pages; an error otherwise.
    std::function<Result<std::string>(const ChannelRequest& request)> admit;
    // The reply text to a call of an open document of the window.
    std::function<std::string(const ChannelRequest& request, const std::string& window)> answer;
    // The reply text to a call that is refused before it is judged.
    std::function<std::string(const ChannelRequest& request)> refuse;
    // The document has gone: release what it made.
    std::function<void(const std::string& document)> gone;
    // The document's waiting events, as JSON texts.
    std::function<std::vector<std::string>(const std::string& document)> take_events;
};

class ChannelSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    ChannelSchemeHandler(ChannelHost host, QObject* parent);
    ~ChannelSchemeHandler() override;
    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // The key the shell world's script proves its holds with (channel_world_script).
    const QByteArray& hold_key() const { return hold_key_; }

    // The document has events waiting: hand them to its events request, if one is open.
    void events_waiting(const std::string& document);
    // Every open document of the window is gone.
    void close_window(const std::string& window);
    // Stops calling the host: the application is going.
    void detach();

private:
    struct Waiting {
        QPointer<QWebEngineUrlRequestJob> job;
        ChannelRequest request;
    };
    void hold(QWebEngineUrlRequestJob* job, ChannelRequest request);
    std::optional<std::uint64_t> proven_serial(const ChannelRequest& request) const;
    void serve_waiting(const std::string& document);
    bool may_wait(const ChannelRequest& request) const;
    void serve(QWebEngineUrlRequestJob* job, ChannelRequest request, bool may_wait);
    void serve_events(QWebEngineUrlRequestJob* job, const std::string& document);
    void hold_ended(const std::string& document);
    void end_document(const std::string& document);
    void stop_waiting(QWebEngineUrlRequestJob* job);

    ChannelHost host_;
    QByteArray hold_key_;
    bool attached_ = true;
    ops::DocumentRegistry documents_;
    std::map<std::string, QPointer<QWebEngineUrlRequestJob>> holds_;
    std::map<std::string, QPointer<QWebEngineUrlRequestJob>> polls_;
    // Calls of documents whose hold has not arrived yet, oldest first, and their bytes.
    std::vector<Waiting> waiting_;
    std::size_t waiting_bytes_ = 0;
    // Documents whose hold ended, each with the number of that ending: a later hold takes
    // the document up again, else it goes when its grace is over.
    std::map<std::string, std::uint64_t> unheld_;
    std::uint64_t releases_ = 0;
};

}  // namespace orvanta::toolkit::qt
