#pragma once
// Stand-ins for the toolkit and the platform services: each records what the shell asked of
// it and can be told to fail with a given description.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/diagnostics.h"
#include "common/result.h"
#include "fakes/embedded_record.h"
#include "toolkit/api.h"
#include "url/url.h"

namespace orvanta::fakes {

inline Status failure_or_ok(const std::optional<std::string>& failure) {
    if (failure) {
        return make_error(*failure);
    }
    return {};
}

// Parses a URL a test depends on; a parse failure fails the test at the caller.
inline url::Url parse_url(std::string_view text) {
    Result<url::Url> parsed = url::parse(text);
    if (!parsed) {
        ADD_FAILURE() << "test URL does not parse: " << text << " (" << parsed.error().description << ")";
        return url::Url{};
    }
    return std::move(parsed).value();
}

class FakeWebView final : public toolkit::WebView {
public:
    std::vector<url::Url> navigations;
    std::vector<std::string> scripts;  // evaluate_script's and evaluate_condition's alike
    std::vector<ScriptAnswer> pending_answers;  // evaluate_condition's, for a test to answer
    std::vector<std::pair<std::string, std::string>> key_presses;  // (accelerator, if_unhandled)
    int prints = 0;
    int reloads = 0;
    PrintDone print_job_done;  // the latest job's report, for a test to call
    std::optional<std::string> navigate_failure;
    std::optional<std::string> script_failure;
    std::optional<std::string> print_failure;
    std::optional<std::string> reload_failure;

    std::string_view label() const override { return "main"; }
    Status navigate(const url::Url& target) override {
        navigations.push_back(target);
        return failure_or_ok(navigate_failure);
    }
    Status evaluate_script(std::string_view script) override {
        scripts.emplace_back(script);
        return failure_or_ok(script_failure);
    }
    Status evaluate_condition(std::string_view script, ScriptAnswer done) override {
        scripts.emplace_back(script);
        if (script_failure) {
            return make_error(*script_failure);
        }
        pending_answers.push_back(std::move(done));
        return {};
    }
    Status press_key(std::string_view accelerator, std::string_view if_unhandled) override {
        key_presses.emplace_back(accelerator, if_unhandled);
        return {};
    }
    Status print(PrintDone job_done) override {
        ++prints;
        print_job_done = std::move(job_done);
        return failure_or_ok(print_failure);
    }
    Status reload() override {
        ++reloads;
        return failure_or_ok(reload_failure);
    }

    std::vector<std::string> navigated_hrefs() const {
        std::vector<std::string> hrefs;
        for (const url::Url& target : navigations) {
            hrefs.push_back(target.href());
        }
        return hrefs;
    }
};

class FakeWindow final : public toolkit::Window {
public:
    explicit FakeWindow(std::string window_label = "main") : label_(std::move(window_label)) {}

    FakeWebView view;
    bool fullscreen = false;
    std::vector<bool> fullscreen_requests;
    std::optional<std::string> fullscreen_read_failure;
    std::optional<std::string> fullscreen_set_failure;

    std::string_view label() const override { return label_; }
    toolkit::WebView& webview() override { return view; }
    Result<bool> is_fullscreen() const override {
        if (fullscreen_read_failure) {
            return make_error(*fullscreen_read_failure);
        }
        return fullscreen;
    }
    Status set_fullscreen(bool on) override {
        fullscreen_requests.push_back(on);
        if (fullscreen_set_failure) {
            return make_error(*fullscreen_set_failure);
        }
        fullscreen = on;
        return {};
    }

private:
    std::string label_;
};

class RecordingOpener final : public toolkit::Opener {
public:
    std::vector<std::string> opened;
    std::vector<std::string> revealed;                    // every path, in order
    std::vector<std::vector<std::string>> reveal_requests;  // one entry per request
    std::optional<std::string> open_failure;
    std::optional<std::string> reveal_failure;
    // With answer_later, the file manager's answers wait in unanswered until a test calls them.
    bool answer_later = false;
    std::vector<RevealDone> unanswered;

    Status open_with_default_handler(std::string_view address) override {
        opened.emplace_back(address);
        return failure_or_ok(open_failure);
    }
    void reveal_in_folder(std::vector<std::string> paths, RevealDone done) override {
        revealed.insert(revealed.end(), paths.begin(), paths.end());
        reveal_requests.push_back(std::move(paths));
        if (answer_later) {
            unanswered.push_back(std::move(done));
        } else {
            done(failure_or_ok(reveal_failure));
        }
    }
};

// Keeps what the shell asks to run later; the test decides when the time has passed.
class ManualScheduler {
public:
    std::vector<std::chrono::milliseconds> delays;

    std::function<void(std::chrono::milliseconds, std::function<void()>)> schedule() {
        return [this](std::chrono::milliseconds delay, std::function<void()> task) {
            delays.push_back(delay);
            tasks_.push_back(std::move(task));
        };
    }
    // Runs everything scheduled so far, as the timers would once their time had passed.
    void time_passes() {
        std::vector<std::function<void()>> due;
        due.swap(tasks_);
        for (auto& task : due) task();
    }
    std::size_t pending() const { return tasks_.size(); }

private:
    std::vector<std::function<void()>> tasks_;
};

class RecordingDiagnostics final : public Diagnostics {
public:
    std::vector<std::string> lines;  // prefix + detail, without the line feed

    void write_line(std::string_view prefix, std::string_view detail) override {
        std::string line(prefix);
        line.append(detail);
        lines.push_back(std::move(line));
    }
};

class FakeDeepLinks final : public toolkit::DeepLinks {
public:
    std::vector<url::Url> links;
    std::vector<ArrivalListener> listeners;

    Result<std::vector<url::Url>> current() override { return links; }
    void on_arrival(ArrivalListener listener) override { listeners.push_back(std::move(listener)); }
};

// Windows are added by the test and found by label, as the shell finds its main window.
class FakeApplication final : public toolkit::Application {
public:
    RecordingOpener opener_service;
    FakeDeepLinks deep_link_service;
    std::map<std::string, FakeWindow*, std::less<>> windows;

    void add_window(FakeWindow& window) { windows[std::string(window.label())] = &window; }

    const config::EmbeddedConfig& config() const override { return testing::embedded_record(); }

    Status create_window(toolkit::WindowDescription) override {
        return make_error("FakeApplication does not create windows");
    }
    toolkit::Window* find_window(std::string_view label) override {
        const auto found = windows.find(label);
        return found == windows.end() ? nullptr : found->second;
    }
    Status install_menu(const toolkit::MenuBar&) override { return {}; }
    void on_menu_event(MenuHandler) override {}
    toolkit::Opener& opener() override { return opener_service; }
    toolkit::DeepLinks& deep_links() override { return deep_link_service; }
    void run_later(std::chrono::milliseconds, std::function<void()>) override {}
};

}  // namespace orvanta::fakes
