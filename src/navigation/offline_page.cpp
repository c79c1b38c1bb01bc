#include "navigation/offline_page.h"

#include <algorithm>

#include "common/json_string.h"

namespace orvanta {

std::optional<LoadFailure> load_failure(int net_error) {
    switch (net_error) {
        case -105:  // name not resolved
        case -137:  // name resolution failed
            return LoadFailure::NameNotResolved;
        case -102:  // connection refused
            return LoadFailure::ConnectionRefused;
        case -100:  // connection closed
        case -101:  // connection reset
        case -103:  // connection aborted
            return LoadFailure::ConnectionLost;
        case -111:  // tunnel connection failed
        case -130:  // proxy connection failed
        case -131:  // mandatory proxy configuration failed
            return LoadFailure::ProxyFailed;
        case -7:    // timed out
        case -118:  // connection timed out
            return LoadFailure::TimedOut;
        case -21:   // network changed
        case -106:  // internet disconnected
        case -109:  // address unreachable
            return LoadFailure::Offline;
        default:
            break;
    }
    // The network stack's own ranges: connection (100s), certificate (200s), HTTP protocol
    // (300s). A certificate error gets no way past it, only a retry.
    if (net_error <= -200 && net_error > -300) return LoadFailure::Certificate;
    if (net_error <= -100 && net_error > -400) return LoadFailure::OtherNetwork;
    return std::nullopt;
}

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string offline_page_html(const OfflinePage& page) {
    const OfflineWords& words = page.words;
    std::string html;
    html += "<head><meta charset=\"utf-8\"><title>" + html_escape(page.product_name) + "</title><style>"
            "body{font-family:sans-serif;background:#f6f5fa;color:#222;margin:0;display:flex;"
            "align-items:center;justify-content:center;min-height:100vh}"
            "main{max-width:34em;padding:2em;text-align:center}"
            "img{width:96px;height:96px}"
            "h1{font-size:1.2em;margin:.4em 0 1.2em;color:#555}"
            "h2{font-size:1.5em;margin:0 0 .5em}"
            "p{line-height:1.5}"
            "code{display:block;word-break:break-all;background:#fff;border:1px solid #ddd;"
            "border-radius:6px;padding:.5em;margin:1em 0}"
            "button{font-family:inherit;font-size:1em;padding:.6em 1.6em;border:0;border-radius:6px;background:#5b3fa8;color:#fff;"
            "cursor:pointer}"
            "</style></head><body><main>";
    if (!page.icon_src.empty()) html += "<img alt=\"\" src=\"" + html_escape(page.icon_src) + "\">";
    html += "<h1 id=\"product\">" + html_escape(page.product_name) + "</h1>";
    html += "<h2 id=\"heading\">" + html_escape(words.heading) + "</h2>";
    html += "<p id=\"reason\">" + html_escape(words.reason) + "</p>";
    html += "<code id=\"address\">" + html_escape(page.address) + "</code>";
    html += "<p id=\"retrying\">" + html_escape(words.retrying) + "</p>";
    html += "<button id=\"retry\" type=\"button\">" + html_escape(words.retry) + "</button>";
    html += "</main></body>";
    return html;
}

std::string offline_page_script(const OfflinePage& page) {
    std::string script = "(()=>{document.documentElement.innerHTML=";
    script += json_string_literal(offline_page_html(page));
    script += ";const a=";
    script += json_string_literal(page.address);
    script += ";document.getElementById('retry').addEventListener('click',()=>location.replace(a));})()";
    return script;
}

std::chrono::seconds retry_delay(int attempt) {
    constexpr int LONGEST = 60;
    if (attempt < 0) attempt = 0;
    // 2^6 = 64 is already past the longest wait; no need to shift further.
    const int seconds = attempt >= 5 ? LONGEST : std::min(LONGEST, 2 << attempt);
    return std::chrono::seconds(seconds);
}

}  // namespace orvanta
