#include "toolkit/qt/page_channel.h"

#include <QBuffer>
#include <QMap>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <algorithm>

#include "toolkit/ops/channel_script.h"

namespace orvanta::toolkit::qt {
namespace {

// How long a call waits for its document's hold to arrive before it is refused. The page's
// script sends the hold first, so a call only waits when the engine delivered the two out
// of order.
constexpr int HOLD_WAIT_MS = 2000;
// Calls that may wait at once, in all windows together.
constexpr std::size_t MAX_WAITING = 256;

const std::string NOT_OPEN_REPLY =
    R"({"error":{"code":"not-allowed","message":"this document has no open channel"}})";

void reply(QWebEngineUrlRequestJob* job, const std::string& text) {
    auto* body = new QBuffer(job);
    body->setData(QByteArray::fromStdString(text));
    job->reply(QByteArrayLiteral("application/json"), body);
}

std::string events_reply(const std::vector<std::string>& details) {
    std::string text = R"({"result":[)";
    for (std::size_t i = 0; i < details.size(); ++i) {
        if (i > 0) text += ',';
        text += details[i];
    }
    return text + "]}";
}

}  // namespace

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

ChannelSchemeHandler::ChannelSchemeHandler(ChannelHost host, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), host_(std::move(host)) {}

ChannelSchemeHandler::~ChannelSchemeHandler() { detach(); }

void ChannelSchemeHandler::detach() {
    if (!attached_) return;
    attached_ = false;
    // The jobs still open end with their pages; none of them reaches the host any more.
    for (auto* jobs : {&holds_, &polls_}) {
        for (auto& [document, job] : *jobs) {
            if (job) QObject::disconnect(job, nullptr, this, nullptr);
        }
        jobs->clear();
    }
    for (Waiting& waiting : waiting_) {
        if (waiting.job) QObject::disconnect(waiting.job, nullptr, this, nullptr);
    }
    waiting_.clear();
}

void ChannelSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    // "<scheme>://ipc/<token>/<operation>?<arguments>", the last two percent-encoded.
    const QUrl url = job->requestUrl();
    if (!attached_ || job->requestMethod() != "GET" || url.host() != QLatin1String(ops::CHANNEL_HOST.data())) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    const qsizetype slash = path.indexOf('/', 1);
    ChannelRequest request;
    request.secret = job->requestHeaders().value(CHANNEL_WINDOW_HEADER);
    request.initiator = job->initiator();
    if (slash > 0) {
        request.document = path.mid(1, slash - 1).toStdString();
        request.operation = QByteArray::fromPercentEncoding(path.mid(slash + 1)).toStdString();
    } else {
        request.operation = QByteArray::fromPercentEncoding(path.mid(1)).toStdString();
    }
    request.args = QByteArray::fromPercentEncoding(url.query(QUrl::FullyEncoded).toLatin1()).toStdString();

    if (request.operation == ops::HOLD_REQUEST) {
        hold(job, std::move(request));
    } else {
        serve(job, std::move(request), /*may_wait=*/true);
    }
}

void ChannelSchemeHandler::hold(QWebEngineUrlRequestJob* job, ChannelRequest request) {
    auto window = host_.admit(request);
    if (!window || !documents_.open(request.document, *window)) {
        reply(job, host_.refuse(request));
        return;
    }
    const std::string document = request.document;
    holds_[document] = job;
    // Never answered: the engine ends the request, and with it the job, when the document goes.
    QObject::connect(job, &QObject::destroyed, this, [this, document] { hold_ended(document); });

    // The calls that came before their hold, in the order they came.
    std::vector<Waiting> ready;
    std::vector<Waiting> still;
    for (Waiting& waiting : waiting_) {
        (waiting.request.document == document ? ready : still).push_back(std::move(waiting));
    }
    waiting_ = std::move(still);
    for (Waiting& waiting : ready) {
        if (!waiting.job) continue;
        QObject::disconnect(waiting.job, nullptr, this, nullptr);
        serve(waiting.job, std::move(waiting.request), /*may_wait=*/false);
    }
}

void ChannelSchemeHandler::serve(QWebEngineUrlRequestJob* job, ChannelRequest request, bool may_wait) {
    const bool events = request.operation == ops::EVENTS_REQUEST;
    switch (documents_.state(request.document)) {
    case ops::DocumentState::Open: {
        const std::string window = *documents_.window_of(request.document);
        // A token goes with the window that opened it; in another window it is no one's.
        auto caller = host_.admit(request);
        if (!caller || *caller != window) {
            reply(job, events ? NOT_OPEN_REPLY : host_.refuse(request));
            return;
        }
        if (events) {
            serve_events(job, request.document);
        } else {
            reply(job, host_.answer(request, window));
        }
        return;
    }
    case ops::DocumentState::Unknown:
        if (may_wait && ops::is_document_token(request.document) && waiting_.size() < MAX_WAITING &&
            host_.admit(request)) {
            QPointer<QWebEngineUrlRequestJob> guarded(job);
            waiting_.push_back({guarded, std::move(request)});
            QObject::connect(job, &QObject::destroyed, this, [this, job] { stop_waiting(job); });
            QTimer::singleShot(HOLD_WAIT_MS, this, [this, guarded] {
                if (!guarded) return;
                const auto it = std::find_if(waiting_.begin(), waiting_.end(),
                                             [&](const Waiting& w) { return w.job == guarded; });
                if (it == waiting_.end()) return;
                Waiting late = std::move(*it);
                waiting_.erase(it);
                QObject::disconnect(late.job, nullptr, this, nullptr);
                serve(late.job, std::move(late.request), /*may_wait=*/false);
            });
            return;
        }
        [[fallthrough]];
    case ops::DocumentState::Gone:
        reply(job, events ? NOT_OPEN_REPLY : host_.refuse(request));
        return;
    }
}

void ChannelSchemeHandler::serve_events(QWebEngineUrlRequestJob* job, const std::string& document) {
    // One events request at a time; an older one is answered empty and the page asks again.
    if (auto it = polls_.find(document); it != polls_.end()) {
        QPointer<QWebEngineUrlRequestJob> older = it->second;
        polls_.erase(it);
        if (older) {
            QObject::disconnect(older, nullptr, this, nullptr);
            reply(older, events_reply({}));
        }
    }
    const std::vector<std::string> details = host_.take_events(document);
    if (!details.empty()) {
        reply(job, events_reply(details));
        return;
    }
    polls_[document] = job;
    QObject::connect(job, &QObject::destroyed, this, [this, document, job] {
        if (auto it = polls_.find(document); it != polls_.end() && (!it->second || it->second == job)) polls_.erase(it);
    });
}

void ChannelSchemeHandler::events_waiting(const std::string& document) {
    const auto it = polls_.find(document);
    if (it == polls_.end()) return;
    QPointer<QWebEngineUrlRequestJob> job = it->second;
    polls_.erase(it);
    if (!job) return;
    QObject::disconnect(job, nullptr, this, nullptr);
    reply(job, events_reply(host_.take_events(document)));
}

void ChannelSchemeHandler::hold_ended(const std::string& document) {
    holds_.erase(document);
    if (documents_.close(document)) end_document(document);
}

void ChannelSchemeHandler::close_window(const std::string& window) {
    for (const std::string& document : documents_.close_window(window)) {
        if (auto it = holds_.find(document); it != holds_.end()) {
            if (it->second) QObject::disconnect(it->second, nullptr, this, nullptr);
            holds_.erase(it);
        }
        end_document(document);
    }
}

void ChannelSchemeHandler::end_document(const std::string& document) {
    if (auto it = polls_.find(document); it != polls_.end()) {
        QPointer<QWebEngineUrlRequestJob> job = it->second;
        polls_.erase(it);
        if (job) {
            QObject::disconnect(job, nullptr, this, nullptr);
            reply(job, NOT_OPEN_REPLY);
        }
    }
    if (attached_ && host_.gone) host_.gone(document);
}

void ChannelSchemeHandler::stop_waiting(QWebEngineUrlRequestJob* job) {
    std::erase_if(waiting_, [&](const Waiting& waiting) { return !waiting.job || waiting.job == job; });
}

}  // namespace orvanta::toolkit::qt
