#pragma once
// Small stand-ins for the toolkit that the fuzz targets drive the shell's logic with, and the
// oracle's way to fail: a message on standard error and abort(), which libFuzzer records as a
// crash with the input that caused it.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.h"
#include "config/embedded_config.h"
#include "toolkit/api.h"
#include "url/url.h"

namespace orvanta::fuzz {

[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
    std::fprintf(stderr, "oracle: %.*s [%.*s]\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline void require(bool condition, std::string_view what, std::string_view detail = {}) {
    if (!condition) fail(what, detail);
}

// The configuration record, built once for the target.
inline const config::EmbeddedConfig& embedded_record() {
    static const config::EmbeddedConfig record = [] {
        auto made = config::make_embedded_config();
        require(made.ok(), "the configuration record does not build");
        return std::move(made).value();
    }();
    return record;
}

inline bool is_ascii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) > 0x7F) return false;
    }
    return true;
}

class RecordingOpener final : public toolkit::Opener {
public:
    std::vector<std::string> opened;
    bool fail_next = false;
    Status open_with_default_handler(std::string_view address) override {
        opened.emplace_back(address);
        if (fail_next) return make_error("refused by the fuzz opener");
        return {};
    }
    void reveal_in_folder(std::vector<std::string>, RevealDone done) override {
        if (done) done(Status{});
    }
};

class RecordingDiagnostics final : public Diagnostics {
public:
    std::vector<std::string> lines;
    void write_line(std::string_view prefix, std::string_view detail) override {
        lines.push_back(std::string(prefix).append(detail));
    }
    // Each diagnostic is one line on standard error: nothing in it may break the line.
    void require_single_lines() const {
        for (const std::string& line : lines) {
            require(line.find_first_of("\n\r") == std::string::npos, "diagnostic spans lines", line);
        }
    }
};

class RecordingWebView final : public toolkit::WebView {
public:
    std::vector<url::Url> navigations;
    int prints = 0;
    std::string_view label() const override { return "main"; }
    Status navigate(const url::Url& target) override {
        navigations.push_back(target);
        return {};
    }
    Status evaluate_script(std::string_view) override { return {}; }
    Status evaluate_condition(std::string_view, ScriptAnswer) override { return {}; }
    Status press_key(std::string_view, std::string_view) override { return {}; }
    Status print(PrintDone) override {
        ++prints;
        return {};
    }
    Status reload() override { return {}; }
};

class RecordingWindow final : public toolkit::Window {
public:
    RecordingWebView view;
    std::string_view label() const override { return "main"; }
    toolkit::WebView& webview() override { return view; }
    Result<bool> is_fullscreen() const override { return false; }
    Status set_fullscreen(bool) override { return {}; }
};

}  // namespace orvanta::fuzz
