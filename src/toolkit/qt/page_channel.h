#pragma once
// The transport of the page-to-host channel over Qt WebEngine: a scheme handler that
// answers the pages' requests, and a per-page request interceptor that stamps each of them
// with the secret of the window whose page made it. What a call may do is decided above,
// from the window that secret names and from the initiator the engine reports; nothing the
// page writes into the request takes part.

#include <QByteArray>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>
#include <functional>
#include <string>

namespace orvanta::toolkit::qt {

// Must run before the QApplication exists, like the content scheme.
void register_channel_scheme(const std::string& name);

inline constexpr char CHANNEL_WINDOW_HEADER[] = "X-Orvanta-Window";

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

class ChannelSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    // Answers one call: the window secret from the request (empty when absent), the
    // initiator the engine reports, the operation and the argument text, both decoded.
    using Answer = std::function<std::string(const QByteArray& secret, const QUrl& initiator,
                                             const std::string& operation, const std::string& args)>;
    ChannelSchemeHandler(Answer answer, QObject* parent);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    Answer answer_;
};

}  // namespace orvanta::toolkit::qt
