#include "toolkit/qt/channel/page_channel.h"

#include <QBuffer>
#include <QIODevice>
#include <QCryptographicHash>
#include <QMap>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <algorithm>
#include <memory>

#include "toolkit/ops/channel_script.h"
#include "toolkit/ops/page_calls.h"

namespace orvanta::toolkit::qt {
namespace {

// How long a call waits for its document's hold to arrive before it is refused. The page's
// script sends the hold first, so a call only waits when the engine delivered the two out
// of order.
constexpr int HOLD_WAIT_MS = 2000;
// Calls that may wait at once, in all windows together, and the bytes they may hold.
constexpr std::size_t MAX_WAITING = 256;
constexpr std::size_t MAX_WAITING_BYTES = std::size_t{32} << 20;
// How long a document whose hold ended (its page called window.stop(), or it went) stays
// open for its script to hold it again. Its calls meanwhile wait for that hold.
constexpr int REHOLD_GRACE_MS = 3000;

const std::string NOT_OPEN_REPLY =
    R"({"error":{"code":"not-allowed","message":"this document has no open channel"}})";

void reply(QWebEngineUrlRequestJob* job, const std::string& text) {
    auto* body = new QBuffer(job);
    body->setData(QByteArray::fromStdString(text));
    job->reply(QByteArrayLiteral("application/json"), body);
}

std::string failed_reply(const std::string& message) {
    return ops::encode_reply(ops::CallError{std::string(ops::FAILED), message});
}

// What a waiting call keeps in memory, near enough.
std::size_t weight(const ChannelRequest& request) { return request.args.size() + request.operation.size(); }

// Compares without stopping at the first difference, so that the time taken says nothing.
bool same_bytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char differ = 0;
    for (qsizetype i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

// The arguments in the body of a call, when there are at most MAX_CALL_BODY bytes of them.
// Qt's body device (6.7, 6.8) takes up to the size asked for from each part of the body,
// however much it has given already, and copies a part of bytes from its start at every
// read: one read of one byte more than the bound, into room for twice that, gives a body of
// at most the bound whole and shows a larger one, and cannot write past the room.
bool read_body([[maybe_unused]] QWebEngineUrlRequestJob* job, [[maybe_unused]] std::string* args) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    QIODevice* body = job->requestBody();
    if (!body) return true;
    if (!body->isOpen() && !body->open(QIODevice::ReadOnly)) return true;
    constexpr qint64 asked = static_cast<qint64>(ops::MAX_CALL_BODY) + 1;
    // Left uninitialised: only the pages the read touches are ever made.
    const std::unique_ptr<char[]> room(new char[2 * static_cast<std::size_t>(asked)]);
    const qint64 got = body->read(room.get(), asked);
    if (got > static_cast<qint64>(ops::MAX_CALL_BODY)) return false;
    if (got > 0) args->assign(room.get(), static_cast<std::size_t>(got));
#endif
    return true;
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
    // Secure, so that https pages may call it; CORS-enabled, so that XMLHttpRequest may. The
    // engine sends a request body to a scheme of its own only from fetch(), and fetch() only
    // to a scheme that allows it (XMLHttpRequest drops the body of any request but http's).
    QWebEngineUrlScheme::Flags flags = QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled;
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    flags |= QWebEngineUrlScheme::FetchApiAllowed;
#endif
    scheme.setFlags(flags);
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
    : QWebEngineUrlSchemeHandler(parent), host_(std::move(host)), hold_key_(make_window_secret()) {}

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
    waiting_bytes_ = 0;
}

void ChannelSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    // "<scheme>://ipc/<token>/<operation>?<arguments>", the last two percent-encoded; where
    // the engine gives the body, a call is a POST of "<scheme>://ipc/<token>/<operation>"
    // with the arguments as its body, and only the transport's own requests are GETs.
    const QUrl url = job->requestUrl();
    const QByteArray method = job->requestMethod();
    const bool posted = CHANNEL_CARRIER == ops::CallCarrier::Body && method == "POST";
    if (!attached_ || (method != "GET" && !posted) || url.host() != QLatin1String(ops::CHANNEL_HOST.data())) {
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
    // Each request has one form, the one the script uses: a call in the other form, or with
    // arguments both in its address and in its body, is no call of the shell's script.
    const bool transport = request.operation == ops::HOLD_REQUEST || request.operation == ops::EVENTS_REQUEST;
    const bool in_body = CHANNEL_CARRIER == ops::CallCarrier::Body && !transport;
    if (posted != in_body || (posted && url.hasQuery())) {
        reply(job, host_.refuse(request));
        return;
    }
    if (posted) {
        // Only a caller that may have a document here gets its body read at all.
        if (!host_.admit(request)) {
            reply(job, host_.refuse(request));
            return;
        }
        if (!read_body(job, &request.args)) {
            reply(job, ops::encode_reply(ops::CallError{std::string(ops::INVALID_ARGUMENT),
                                                        std::string(ops::BODY_REFUSAL_MESSAGE)}));
            return;
        }
    } else {
        request.args = QByteArray::fromPercentEncoding(url.query(QUrl::FullyEncoded).toLatin1()).toStdString();
    }

    if (request.operation == ops::HOLD_REQUEST) {
        hold(job, std::move(request));
    } else {
        serve(job, std::move(request), /*may_wait=*/true);
    }
}

std::optional<std::uint64_t> ChannelSchemeHandler::proven_serial(const ChannelRequest& request) const {
    // "<serial>.<proof>", the proof the hex HMAC-SHA-256 of "<token>/<serial>".
    const QByteArray args = QByteArray::fromStdString(request.args);
    const qsizetype dot = args.indexOf('.');
    if (dot <= 0 || dot > 15 || !ops::is_document_token(request.document)) return std::nullopt;
    bool number = false;
    const qulonglong serial = args.left(dot).toULongLong(&number);
    if (!number || serial == 0 || args.front() == '0') return std::nullopt;
    const QByteArray message = QByteArray::fromStdString(request.document) + '/' + args.left(dot);
    const QByteArray expected =
        QMessageAuthenticationCode::hash(message, hold_key_, QCryptographicHash::Sha256).toHex();
    if (!same_bytes(args.mid(dot + 1), expected)) return std::nullopt;
    return static_cast<std::uint64_t>(serial);
}

void ChannelSchemeHandler::hold(QWebEngineUrlRequestJob* job, ChannelRequest request) {
    const auto serial = proven_serial(request);
    const auto window = serial ? host_.admit(request) : Result<std::string>(make_error("an unproven hold"));
    ops::HoldRefusal refusal;
    if (!window || !documents_.open(request.document, *window, *serial, &refusal)) {
        if (!refusal.bound) {
            reply(job, host_.refuse(request));
            return;
        }
        reply(job, failed_reply(refusal.description));
        // The calls that waited for it learn why at once.
        serve_waiting(request.document);
        return;
    }
    const std::string document = request.document;
    unheld_.erase(document);
    // The hold this one follows may not have ended yet: its end says nothing any more.
    if (const auto earlier = holds_.find(document); earlier != holds_.end() && earlier->second) {
        QObject::disconnect(earlier->second, nullptr, this, nullptr);
    }
    holds_[document] = job;
    // Never answered: the engine ends the request, and with it the job, when the document goes.
    QObject::connect(job, &QObject::destroyed, this, [this, document] { hold_ended(document); });
    serve_waiting(document);
}

void ChannelSchemeHandler::serve_waiting(const std::string& document) {
    // The calls that came before their hold, in the order they came.
    std::vector<Waiting> ready;
    std::vector<Waiting> still;
    for (Waiting& waiting : waiting_) {
        (waiting.request.document == document ? ready : still).push_back(std::move(waiting));
    }
    waiting_ = std::move(still);
    for (Waiting& waiting : ready) {
        waiting_bytes_ -= weight(waiting.request);
        if (!waiting.job) continue;
        QObject::disconnect(waiting.job, nullptr, this, nullptr);
        serve(waiting.job, std::move(waiting.request), /*may_wait=*/false);
    }
}

bool ChannelSchemeHandler::may_wait(const ChannelRequest& request) const {
    return ops::is_document_token(request.document) && waiting_.size() < MAX_WAITING &&
           weight(request) <= MAX_WAITING_BYTES - waiting_bytes_ && host_.admit(request);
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
    case ops::DocumentState::Unheld:
        // Its hold has not come yet, or comes again soon: the call waits for it.
        if (may_wait && this->may_wait(request)) {
            QPointer<QWebEngineUrlRequestJob> guarded(job);
            waiting_bytes_ += weight(request);
            waiting_.push_back({guarded, std::move(request)});
            QObject::connect(job, &QObject::destroyed, this, [this, job] { stop_waiting(job); });
            QTimer::singleShot(HOLD_WAIT_MS, this, [this, guarded] {
                if (!guarded) return;
                const auto it = std::find_if(waiting_.begin(), waiting_.end(),
                                             [&](const Waiting& w) { return w.job == guarded; });
                if (it == waiting_.end()) return;
                Waiting late = std::move(*it);
                waiting_.erase(it);
                waiting_bytes_ -= weight(late.request);
                QObject::disconnect(late.job, nullptr, this, nullptr);
                serve(late.job, std::move(late.request), /*may_wait=*/false);
            });
            return;
        }
        [[fallthrough]];
    case ops::DocumentState::Gone:
        if (auto bound = documents_.bound_refusal(request.document); bound && !events) {
            reply(job, failed_reply(*bound));
            return;
        }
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
    if (!documents_.release(document)) return;
    // The page may have cancelled the hold itself, its document living on: the document's
    // script holds it again at once. A document that went sends no hold any more.
    const std::uint64_t release = ++releases_;
    unheld_[document] = release;
    QTimer::singleShot(REHOLD_GRACE_MS, this, [this, document, release] {
        const auto it = unheld_.find(document);
        if (it == unheld_.end() || it->second != release) return;
        unheld_.erase(it);
        if (documents_.close(document)) end_document(document);
    });
}

void ChannelSchemeHandler::close_window(const std::string& window) {
    for (const std::string& document : documents_.close_window(window)) {
        unheld_.erase(document);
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
    std::erase_if(waiting_, [&](const Waiting& waiting) {
        if (waiting.job && waiting.job != job) return false;
        waiting_bytes_ -= weight(waiting.request);
        return true;
    });
}

}  // namespace orvanta::toolkit::qt
