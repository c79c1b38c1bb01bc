#include "navigation/offline_page.h"

#include <algorithm>
#include <utility>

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
    // (300s). A certificate error gets no way past it.
    if (net_error <= -200 && net_error > -300) return LoadFailure::Certificate;
    if (net_error <= -100 && net_error > -400) return LoadFailure::OtherNetwork;
    return std::nullopt;
}

bool retries_by_itself(LoadFailure failure) { return failure != LoadFailure::Certificate; }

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
    // Contrast (WCAG, against the page's background): light, text 14.7:1, the product's name
    // 6.9:1, the button's text on the button 7.7:1, the focus ring 7.1:1; dark, text 14.6:1,
    // the product's name 7.3:1, the button's text 8.0:1, the focus ring 8.0:1. The ring stands
    // off the button, so it is seen against the page, not the button.
    html += "<head><meta charset=\"utf-8\"><meta name=\"color-scheme\" content=\"light dark\"><title>" +
            html_escape(page.product_name) +
            "</title><style>"
            ":root{color-scheme:light dark;--page:#f6f5fa;--text:#222;--muted:#555;--box:#fff;--line:#ddd;"
            "--accent:#5b3fa8;--on-accent:#fff}"
            "@media (prefers-color-scheme:dark){:root{--page:#1b1a21;--text:#ecebf2;--muted:#a9a6b8;--box:#26242e;"
            "--line:#3a3745;--accent:#b9a3ff;--on-accent:#1b1a21}}"
            "body{font-family:sans-serif;background:var(--page);color:var(--text);margin:0;display:flex;"
            "align-items:center;justify-content:center;min-height:100vh}"
            "main{max-width:34em;padding:2em;text-align:center}"
            "img{width:96px;height:96px}"
            "h1{font-size:1.2em;margin:.4em 0 1.2em;color:var(--muted)}"
            "h2{font-size:1.5em;margin:0 0 .5em}"
            "p{line-height:1.5}"
            "code{display:block;word-break:break-all;background:var(--box);border:1px solid var(--line);"
            "border-radius:6px;padding:.5em;margin:1em 0}"
            "button{font-family:inherit;font-size:1em;padding:.6em 1.6em;border:0;border-radius:6px;"
            "background:var(--accent);color:var(--on-accent);cursor:pointer}"
            "button:focus-visible{outline:3px solid var(--accent);outline-offset:3px}"
            "</style></head><body><main id=\"orvanta-offline\">";
    if (!page.icon_src.empty()) html += "<img alt=\"\" src=\"" + html_escape(page.icon_src) + "\">";
    html += "<h1 id=\"product\">" + html_escape(page.product_name) + "</h1>";
    // Announced once, when the page is written; later changes of the same words touch nothing.
    html += "<div id=\"alert\" role=\"alert\"><h2 id=\"heading\">" + html_escape(words.heading) + "</h2>";
    html += "<p id=\"reason\">" + html_escape(words.reason) + "</p></div>";
    html += "<code id=\"address\">" + html_escape(page.address) + "</code>";
    html += "<p id=\"next-step\">" + html_escape(words.next_step) + "</p>";
    html += "<button id=\"retry\" type=\"button\">" + html_escape(words.retry) + "</button>";
    html += "</main></body>";
    return html;
}

std::string offline_page_script(const OfflinePage& page) {
    const OfflineWords& words = page.words;
    const std::pair<const char*, const std::string*> texts[] = {
        {"product", &page.product_name}, {"heading", &words.heading}, {"reason", &words.reason},
        {"address", &page.address},      {"next-step", &words.next_step}, {"retry", &words.retry},
    };
    std::string script = "(()=>{if(!document.getElementById('orvanta-offline')){document.documentElement.innerHTML=";
    script += json_string_literal(offline_page_html(page));
    // The button loads what the page shows now, which an update in place may have changed.
    script += ";document.getElementById('retry').addEventListener('click',()=>location.replace("
              "document.getElementById('address').textContent));return;}const t={";
    for (const auto& [id, text] : texts) {
        script += json_string_literal(id);
        script += ':';
        script += json_string_literal(*text);
        script += ',';
    }
    script += "};for(const k in t){const e=document.getElementById(k);"
              "if(e&&e.textContent!==t[k])e.textContent=t[k];}})()";
    return script;
}

std::string offline_probe_script() {
    // A network that hangs answers nothing: the question gives up after 10 s.
    return "(()=>{const e=document.getElementById('address');"
           "if(!document.getElementById('orvanta-offline')||!e||typeof fetch!=='function')return false;"
           "if(window.__ovProbe)return true;"
           "const a=e.textContent;const c=new AbortController();const w=setTimeout(()=>c.abort(),10000);"
           "window.__ovProbe=fetch(a,{method:'HEAD',mode:'no-cors',cache:'no-store',credentials:'omit',"
           "signal:c.signal}).then(()=>location.replace(a),()=>{})"
           ".finally(()=>{clearTimeout(w);window.__ovProbe=null;});return true;})()";
}

std::chrono::seconds retry_delay(int attempt) {
    constexpr int LONGEST = 60;
    if (attempt < 0) attempt = 0;
    // 2^6 = 64 is already past the longest wait; no need to shift further.
    const int seconds = attempt >= 5 ? LONGEST : std::min(LONGEST, 2 << attempt);
    return std::chrono::seconds(seconds);
}

}  // namespace orvanta
