// Parsing the kind of URLs the shell sees on every navigation, with our parser and with
// QUrl on the same input. Both do comparable work: ours parses and serialises (href()),
// QUrl converts the UTF-8 input to a QString, parses in StrictMode and serialises
// (toEncoded()). Relative references are resolved against a base parsed beforehand, as the
// shell holds the current page's URL already parsed.
//
//   build-dir/url_parse_bench [--benchmark_filter=mixed]
//
// The URLs are generated from a fixed seed, so every run measures the same set.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <string>
#include <vector>

#include "url/url.h"

namespace {

// The benchmark runs only test base for null and then resolve against their own parsed PAGE_BASE,
// so a sample with a different base string would still be resolved against PAGE_BASE.
struct Sample {
    std::string input;
    const char* base = nullptr;  // nullptr: an absolute URL
};

// There is no trailing slash, so a relative path replaces gorevler: ../ozet becomes /projeler/ozet
// and ../../ayarlar becomes /ayarlar.
constexpr const char* PAGE_BASE = "https://app.orvanta.com/projeler/4821/gorevler";

// splitmix64: small, and the same sequence on every platform and standard library.
class Dice {
public:
    explicit Dice(std::uint64_t seed) : state_(seed) {}
    // Each call steps the state by a fixed amount and scrambles a copy of it; the unsigned
    // arithmetic is meant to wrap. Adding or removing one draw changes all later values from the
    // same Dice.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to bound - 1, so bound must not be zero.
    unsigned below(unsigned bound) { return static_cast<unsigned>(next() % bound); }
    std::string number(unsigned bound) { return std::to_string(below(bound)); }
    std::string hex(int digits) {
        static constexpr char HEX[] = "0123456789abcdef";
        std::string out;
        for (int i = 0; i < digits; ++i) {
            out.push_back(HEX[below(16)]);
        }
        return out;
    }
    // The usual 8-4-4-4-12 layout; the fixed 4 and a stand where a random (version 4) UUID carries
    // its version and variant.
    std::string uuid() { return hex(8) + "-" + hex(4) + "-4" + hex(3) + "-a" + hex(3) + "-" + hex(12); }
    std::string video_id() {
        static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        std::string out;
        for (int i = 0; i < 11; ++i) {
            // 64 is the count of characters in ALPHABET without its terminating NUL, so the NUL is
            // never drawn.
            out.push_back(ALPHABET[below(64)]);
        }
        return out;
    }
    template <std::size_t N>
    const char* pick(const char* const (&choices)[N]) {
        return choices[below(N)];
    }

private:
    std::uint64_t state_;
};

std::string app_page(Dice& dice) {
    static constexpr const char* WORDS[] = {"görev planı", "toplantı notları", "bütçe 2024", "tasarım", "rapor"};
    switch (dice.below(5)) {
    case 0: return "https://app.orvanta.com/projeler/" + dice.number(10000);
    case 1:
        return "https://app.orvanta.com/projeler/" + dice.number(10000) + "/gorevler?durum=acik&sirala=bitis&sayfa=" +
               dice.number(40);
    case 2:
        return "https://app.orvanta.com/projeler/" + dice.number(10000) + "/gorevler/" + dice.number(100000) +
               "#yorum-" + dice.number(500);
    // The word goes in unescaped, so these queries can carry raw UTF-8 bytes and spaces.
    case 3: return "https://app.orvanta.com/ara?q=" + std::string(dice.pick(WORDS)) + "&kapsam=tum";
    default: return "https://app.orvanta.com/ayarlar/profil?sekme=bildirimler&dil=tr";
    }
}

std::string backend(Dice& dice) {
    switch (dice.below(4)) {
    case 0:
        return "https://orvanta.supabase.co/rest/v1/tasks?select=id,title,project:projects(name)&project_id=eq." +
               dice.uuid() + "&order=created_at.desc&limit=50";
    case 1: return "https://orvanta.supabase.co/auth/v1/token?grant_type=refresh_token";
    case 2: return "https://orvanta.supabase.co/storage/v1/object/public/avatars/" + dice.uuid() + ".png";
    default: return "wss://orvanta.supabase.co/realtime/v1/websocket?apikey=" + dice.hex(40) + "&vsn=1.0.0";
    }
}

std::string video(Dice& dice) {
    switch (dice.below(3)) {
    case 0:
        return "https://www.youtube-nocookie.com/embed/" + dice.video_id() + "?autoplay=1&start=" + dice.number(600) +
               "&rel=0";
    case 1:
        // The offset keeps the id at nine digits: 100000000 to 999999999.
        return "https://player.vimeo.com/video/" + std::to_string(100000000 + dice.below(900000000)) + "?h=" +
               dice.hex(10) + "&title=0&byline=0";
    default: return "https://www.youtube.com/watch?v=" + dice.video_id() + "&t=" + dice.number(900) + "s";
    }
}

// The mailto: and tel: forms have no // and so no host, while whatsapp: has send as its host.
std::string mail_or_phone(Dice& dice) {
    switch (dice.below(4)) {
    case 0: return "mailto:destek@orvanta.com?subject=Proje%20" + dice.number(10000) + "&body=Merhaba";
    case 1: return "mailto:ayse.yilmaz" + dice.number(1000) + "@example.com.tr";
    case 2: return "tel:+90-555-" + dice.number(1000) + "-" + dice.number(100) + "-" + dice.number(100);
    default: return "whatsapp://send?phone=90555" + dice.number(10000000) + "&text=Merhaba";
    }
}

// Hosts that need conversion to their ASCII form sit beside one already in it (xn--), and ÖRNEK
// adds upper-case letters to fold.
std::string idn_host(Dice& dice) {
    switch (dice.below(5)) {
    case 0: return "https://münchen-" + dice.number(100) + ".example/straße?q=ä";
    case 1: return "https://bücher.de/kategori/" + dice.number(5000);
    case 2: return "http://例え.テスト/パス/" + dice.number(1000);
    case 3: return "https://xn--mnchen-3ya.de/" + dice.number(1000);
    default: return "https://ÖRNEK.com.tr/ürün?id=" + dice.number(100000);
    }
}

std::string ip_host(Dice& dice) {
    switch (dice.below(5)) {
    case 0: return "http://192.168." + dice.number(256) + "." + dice.number(256) + ":8080/api/v1/status";
    case 1: return "http://127.0.0.1:" + std::to_string(1024 + dice.below(60000)) + "/callback?code=" + dice.hex(32);
    case 2: return "http://[2001:db8::" + dice.hex(4) + "]/saglik";
    case 3: return "https://[fe80::1:" + dice.hex(4) + "]:8443/";
    default: return "http://[::ffff:10.0." + dice.number(256) + "." + dice.number(256) + "]/";
    }
}

// The shapes replace different amounts of the base: ?durum=kapali keeps its path, /projeler/...
// keeps its host, and //cdn.orvanta.com/... keeps only its scheme.
std::string relative(Dice& dice) {
    switch (dice.below(7)) {
    case 0: return "../ozet";
    case 1: return "./" + dice.number(100000) + "?sekme=yorumlar";
    case 2: return "/projeler/" + dice.number(10000);
    case 3: return "?durum=kapali";
    case 4: return "#gorev-" + dice.number(1000);
    case 5: return "//cdn.orvanta.com/img/" + dice.hex(16) + ".png";
    default: return "../../ayarlar";
    }
}

using Generator = std::string (*)(Dice&);

struct Kind {
    const char* name;
    Generator generate;
    bool relative;
};

// Order matters: both make_mixed and main number the seeds from 1 along this table, so app_pages
// gets 1 and relative_refs 7. Inserting or moving an entry changes the URLs of those after it.
constexpr Kind KINDS[] = {
    {"app_pages", app_page, false},      {"backend_rest", backend, false}, {"video_embeds", video, false},
    {"mailto_tel", mail_or_phone, false}, {"idn_hosts", idn_host, false},  {"ip_hosts", ip_host, false},
    {"relative_refs", relative, true},
};

constexpr int PER_KIND = 600;

// A new Dice per call makes the result depend on kind and seed alone.
std::vector<Sample> make_samples(const Kind& kind, std::uint64_t seed) {
    Dice dice(seed);
    std::vector<Sample> samples;
    for (int i = 0; i < PER_KIND; ++i) {
        samples.push_back({kind.generate(dice), kind.relative ? PAGE_BASE : nullptr});
    }
    return samples;
}

// Every kind, interleaved: about what a session of navigation looks like.
std::vector<Sample> make_mixed() {
    std::vector<std::vector<Sample>> by_kind;
    // These are the same seeds as in main, so the mixed set holds exactly the URLs of the
    // single-kind sets: 7 kinds of 600, 4200 in all.
    std::uint64_t seed = 1;
    for (const Kind& kind : KINDS) {
        by_kind.push_back(make_samples(kind, seed++));
    }
    std::vector<Sample> mixed;
    for (int i = 0; i < PER_KIND; ++i) {
        for (const std::vector<Sample>& samples : by_kind) {
            // Takes the i-th sample of each kind in turn, which needs every list to hold PER_KIND
            // entries.
            mixed.push_back(samples[static_cast<std::size_t>(i)]);
        }
    }
    return mixed;
}

void run_orvanta(benchmark::State& state, const std::vector<Sample>& samples) {
    const orvanta::Result<orvanta::url::Url> base = orvanta::url::parse(PAGE_BASE);
    std::int64_t failures = 0;
    for (auto _ : state) {
        // Reset per pass, so the counter reports the failures of one pass over the samples, not a
        // sum that grows with the iterations.
        failures = 0;
        for (const Sample& sample : samples) {
            const orvanta::Result<orvanta::url::Url> url =
                orvanta::url::parse(sample.input, sample.base != nullptr ? &base.value() : nullptr);
            // A refused input costs its parsing but no serialising, so the times of the two
            // parsers compare well only when their failures counters are alike.
            if (url.ok()) {
                std::string href = url->href();
                // Without this use of the string, the compiler could drop work that is being
                // measured.
                benchmark::DoNotOptimize(href);
            } else {
                ++failures;
            }
        }
    }
    // Refused inputs count as items too: 10 iterations over 600 samples give 6000.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
    state.counters["failures"] = static_cast<double>(failures);
}

void run_qurl(benchmark::State& state, const std::vector<Sample>& samples) {
    const QUrl base(QString::fromUtf8(PAGE_BASE), QUrl::StrictMode);
    std::int64_t failures = 0;
    for (auto _ : state) {
        failures = 0;
        for (const Sample& sample : samples) {
            const QUrl parsed(QString::fromUtf8(sample.input.data(), static_cast<qsizetype>(sample.input.size())),
                              QUrl::StrictMode);
            // Our parser takes the base in the same call; here the reference is parsed on its own
            // and then merged. Validity is tested on the merged URL.
            const QUrl url = sample.base != nullptr ? base.resolved(parsed) : parsed;
            if (url.isValid()) {
                QByteArray href = url.toEncoded();
                benchmark::DoNotOptimize(href);
            } else {
                ++failures;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
    state.counters["failures"] = static_cast<double>(failures);
}

// Registration only stores the lambdas; they run later from main, when this function's samples are
// gone. Each therefore captures its own copy, and both parsers get identical input.
void register_pair(const std::string& name, std::vector<Sample> samples) {
    benchmark::RegisterBenchmark(("orvanta/" + name).c_str(),
                                 [samples](benchmark::State& state) { run_orvanta(state, samples); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("qurl/" + name).c_str(),
                                 [samples](benchmark::State& state) { run_qurl(state, samples); })
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
    // Takes the benchmark library's own flags out of argv first, so what remains is unrecognised
    // and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    register_pair("mixed", make_mixed());
    std::uint64_t seed = 1;
    for (const Kind& kind : KINDS) {
        register_pair(kind.name, make_samples(kind, seed++));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
