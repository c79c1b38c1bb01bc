#include "toolkit/qt/page_channel.h"

#include <QBuffer>
#include <QMap>
#include <QRandomGenerator>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "toolkit/ops/channel_script.h"

namespace orvanta::toolkit::qt {

void register_channel_scheme(const std::string& name) {
    QWebEngineUrlScheme scheme(QByteArray::fromStdString(name));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure, so that https pages may call it; CORS-enabled, so that XMLHttpRequest may.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QByteArray make_window_secret() {
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

ChannelInterceptor::ChannelInterceptor(QByteArray scheme, QByteArray secret, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), scheme_(std::move(scheme)), secret_(std::move(secret)) {}

void ChannelInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (info.requestUrl().scheme().toLatin1() != scheme_) return;
    // Only the channel's own kind of request: an image, a frame or a form pointed at the
    // scheme by a page never becomes a call.
    if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeXhr) {
        info.block(true);
        return;
    }
    // Replaces whatever the page may have put under the same name.
    info.setHttpHeader(CHANNEL_WINDOW_HEADER, secret_);
}

ChannelSchemeHandler::ChannelSchemeHandler(Answer answer, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), answer_(std::move(answer)) {}

void ChannelSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    // "<scheme>://ipc/<operation>?<arguments>", both percent-encoded by the page script.
    const QUrl url = job->requestUrl();
    if (job->requestMethod() != "GET" || url.host() != QLatin1String(ops::CHANNEL_HOST.data())) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    const QByteArray operation = QByteArray::fromPercentEncoding(path.mid(1));
    const QByteArray args = QByteArray::fromPercentEncoding(query);
    const QByteArray secret = job->requestHeaders().value(CHANNEL_WINDOW_HEADER);

    const std::string reply = answer_(secret, job->initiator(), operation.toStdString(), args.toStdString());
    auto* body = new QBuffer(job);
    body->setData(QByteArray::fromStdString(reply));
    job->reply(QByteArrayLiteral("application/json"), body);
}

}  // namespace orvanta::toolkit::qt
