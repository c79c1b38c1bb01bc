#include "toolkit/qt/channel/content_scheme.h"

#include <QMultiMap>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QtGlobal>

namespace orvanta::toolkit::qt {

void register_content_scheme(const std::string& name) {
    QWebEngineUrlScheme scheme(QByteArray::fromStdString(name));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

ContentSchemeHandler::ContentSchemeHandler(std::string policy, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), policy_(QByteArray::fromStdString(policy)) {}

void ContentSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    // What this scheme answers carries the shell's policy. Qt 6.4 and 6.5 cannot attach
    // response headers from a scheme handler at all.
    QMultiMap<QByteArray, QByteArray> headers;
    headers.insert(QByteArrayLiteral("Content-Security-Policy"), policy_);
    job->setAdditionalResponseHeaders(headers);
#endif
    // The configuration embeds no files: every address of the scheme is unknown.
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

}  // namespace orvanta::toolkit::qt
