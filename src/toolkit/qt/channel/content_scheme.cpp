/*
 * Registers a host-style URL scheme with the engine, then answers its GET requests for localhost
 * from an in-memory list of files, attaching the given policy to each reply.
 */
#include "toolkit/qt/channel/content_scheme.h"

#include <QBuffer>
#include <QMultiMap>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QtGlobal>
#include <algorithm>

namespace orvanta::toolkit::qt {

void register_content_scheme(const std::string& name) {
    QWebEngineUrlScheme scheme(QByteArray::fromStdString(name));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

ContentSchemeHandler::ContentSchemeHandler(std::string policy, std::vector<config::ContentFile> files,
                                           QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), policy_(QByteArray::fromStdString(policy)), files_(std::move(files)) {}

void ContentSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    // The path stays percent-encoded and leaves out the query: "/a%20b.js?v=1" matches only an
    // entry stored as "/a%20b.js". The match is exact, and among duplicate paths the first entry
    // wins.
    const std::string path = url.path(QUrl::FullyEncoded).toStdString();
    const auto file = std::find_if(files_.begin(), files_.end(),
                                   [&](const config::ContentFile& f) { return f.path == path; });
    // All three mismatches end in the same error, and past this check `file` is known to point at
    // an entry, so the code below may dereference it.
    if (job->requestMethod() != "GET" || url.host() != QLatin1String("localhost") || file == files_.end()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    QMultiMap<QByteArray, QByteArray> headers;
    headers.insert(QByteArrayLiteral("Content-Security-Policy"), policy_);
    // Set before reply(), which sends the response these headers belong to.
    job->setAdditionalResponseHeaders(headers);
    // The engine reads the buffer after this method returns, so the job owns it and deletes it
    // when the job itself goes.
    auto* body = new QBuffer(job);
    body->setData(QByteArray::fromStdString(file->bytes));
    job->reply(QByteArray::fromStdString(file->media_type), body);
#else
    // Qt 6.4 and 6.5 cannot attach response headers from a scheme handler: without its
    // policy the file is not served.
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
#endif
}

}  // namespace orvanta::toolkit::qt
