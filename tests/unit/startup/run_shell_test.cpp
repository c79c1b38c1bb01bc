// Start-up order, the configuration thread, and the fatal reports.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "fakes/embedded_record.h"
#include "platform/platform.h"
#include "services/services.h"
#include "startup/run_shell.h"

namespace orvanta::startup {
namespace {

using ::testing::ElementsAre;

// Runs the start-up sequence against fakes that write their steps into one shared Journal, so a
// single list shows the order across the builder, the configuration maker and the thread launcher.
// Harness wires these into ShellParts; a test replaces the part it wants to watch or fail and then
// calls run_shell_with. The NamedThread tests use the platform's real thread function instead, and
// the death tests run each failure in a child process and match its signal and error output.
struct Journal {
    std::vector<std::string> events;
};

// Stands in for the run loop: it returns at once with the status it was given, so a test can
// follow that number to the caller.
class FakeRunnable final : public toolkit::RunnableApplication {
public:
    explicit FakeRunnable(Journal& journal, int status) : journal_(journal), status_(status) {}
    int run() override {
        journal_.events.push_back("run");
        return status_;
    }

private:
    Journal& journal_;
    int status_;
};

class RecordingBuilder final : public toolkit::ApplicationBuilder {
public:
    explicit RecordingBuilder(Journal& journal) : journal_(journal) {}
    std::optional<std::string> build_failure;
    std::vector<std::unique_ptr<toolkit::Service>> services;
    toolkit::SetupStep setup;
    std::optional<config::EmbeddedConfig> built_with;

    void register_service(std::unique_ptr<toolkit::Service> service) override {
        // The name is read before the move, because the pointer is empty afterwards.
        journal_.events.push_back("register " + std::string(service->name()));
        services.push_back(std::move(service));
    }
    void set_setup(toolkit::SetupStep step) override {
        journal_.events.push_back("set setup");
        setup = std::move(step);
    }
    Result<std::unique_ptr<toolkit::RunnableApplication>> build(config::EmbeddedConfig config) override {
        journal_.events.push_back("build");
        // A set build_failure returns before built_with is filled, so built_with holds a value
        // only after a build that succeeded.
        if (build_failure) return make_error(*build_failure);
        built_with = std::move(config);
        return std::unique_ptr<toolkit::RunnableApplication>(std::make_unique<FakeRunnable>(journal_, 0));
    }

private:
    Journal& journal_;
};

class NullOpener final : public toolkit::Opener {
public:
    Status open_with_default_handler(std::string_view) override { return {}; }
    // The callback runs before this returns, so a caller that waits for it is not left hanging.
    void reveal_in_folder(std::vector<std::string>, RevealDone done) override { done({}); }
};

// A set-up step's application, for tests that only look at what wraps the step.
class NoApplication final : public toolkit::Application {
public:
    const config::EmbeddedConfig& config() const override { return testing::embedded_record(); }
    Status create_window(toolkit::WindowDescription) override { return {}; }
    toolkit::Window* find_window(std::string_view) override { return nullptr; }
    Status install_menu(const toolkit::MenuBar&) override { return {}; }
    void on_menu_event(MenuHandler) override {}
    toolkit::Opener& opener() override { return opener_; }
    toolkit::DeepLinks& deep_links() override { return links_; }
    void run_later(std::chrono::milliseconds, std::function<void()>) override {}
    NullOpener opener_;
    services::DeepLinkService links_;
};

struct Harness {
    Journal journal;
    // Declared after journal because members are built in declaration order and the builder keeps
    // a reference to it; parts in turn refers to builder.
    RecordingBuilder builder{journal};
    ShellParts parts{builder, [] { return std::make_unique<NullOpener>(); },
                     [this](std::string_view name, std::size_t stack, std::function<void()> body) -> Status {
                         journal.events.push_back("thread " + std::string(name) + " " + std::to_string(stack));
                         // A real thread keeps the body off the calling thread, and joining it
                         // makes the launcher synchronous: the body's entries are in the journal
                         // before the caller goes on, and two threads do not write to it at once.
                         std::thread thread(std::move(body));
                         thread.join();
                         return {};
                     }};
    // The lambdas in parts capture this, so a Harness has to stay at the address where it was
    // built.
    Harness() {
        parts.setup = [](toolkit::Application&) -> Status { return {}; };
        parts.make_config = [this] {
            journal.events.push_back("make config");
            return config::make_embedded_config();
        };
    }
};

TEST(RunShell, RegistersServicesInOrderThenConfiguresOnItsThreadThenBuildsAndRuns) {
    Harness harness;
    EXPECT_EQ(run_shell_with(harness.parts), 0);
    // 8388608 is 8 * 1024 * 1024, the 8MiB that the thread failure report further down names.
    EXPECT_THAT(harness.journal.events,
                ElementsAre("register shell", "register opener", "register deep-link", "set setup",
                            "thread config-generate 8388608", "make config", "build", "run"));
    ASSERT_TRUE(harness.builder.built_with.has_value());
    EXPECT_EQ(harness.builder.built_with->product_name, "Orvanta");
    EXPECT_EQ(harness.builder.built_with->identifier, "app.orvanta.desktop");
    ASSERT_TRUE(harness.builder.built_with->plugins.deep_link.has_value());
    EXPECT_THAT(harness.builder.built_with->plugins.deep_link->desktop_schemes, ElementsAre("orvanta"));
}

TEST(RunShell, TheConfigurationIsMadeOffTheMainThread) {
    Harness harness;
    std::thread::id maker;
    harness.parts.make_config = [&maker] {
        maker = std::this_thread::get_id();
        return config::make_embedded_config();
    };
    EXPECT_EQ(run_shell_with(harness.parts), 0);
    // A default-made id belongs to no thread, so this check shows that make_config ran at all, and
    // the next one that it ran elsewhere.
    EXPECT_NE(maker, std::thread::id{});
    EXPECT_NE(maker, std::this_thread::get_id());
}

TEST(RunShell, ReturnsTheRunLoopsExitStatus) {
    Journal journal;
    // RecordingBuilder's runnable ends with 0, which could not be told from a plain success. This
    // builder's runnable ends with 7, and that must come back from run_shell_with.
    class ExitingBuilder final : public toolkit::ApplicationBuilder {
    public:
        explicit ExitingBuilder(Journal& j) : journal(j) {}
        Journal& journal;
        void register_service(std::unique_ptr<toolkit::Service>) override {}
        void set_setup(toolkit::SetupStep) override {}
        Result<std::unique_ptr<toolkit::RunnableApplication>> build(config::EmbeddedConfig) override {
            return std::unique_ptr<toolkit::RunnableApplication>(std::make_unique<FakeRunnable>(journal, 7));
        }
    } builder(journal);
    ShellParts parts{builder, [] { return std::make_unique<NullOpener>(); }, platform::run_on_named_thread};
    parts.setup = [](toolkit::Application&) -> Status { return {}; };
    EXPECT_EQ(run_shell_with(parts), 7);
}

// The real thread of the platform layer: its name and its stack size.
TEST(NamedThread, RunsTheBodyOnANamedThreadWithTheRequestedStack) {
    std::string name;
    std::size_t stack = 0;
    // The body writes to locals of this test by reference, so the call must not return before the
    // body has ended; the checks below read them without any lock.
    Status status = platform::run_on_named_thread(CONFIG_THREAD_NAME, CONFIG_THREAD_STACK_BYTES, [&] {
        // Linux allows a thread name of 15 characters plus the closing zero, so this buffer is
        // large enough; "config-generate" is exactly 15 long.
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
    });
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(name, "config-generate");
    // Only a lower bound, as the system may give a thread more stack than was asked for.
    EXPECT_GE(stack, CONFIG_THREAD_STACK_BYTES);
}

TEST(NamedThread, AStackTheSystemRefusesIsAFailureWithTheSystemsDescription) {
    bool ran = false;
    // One byte is below the smallest stack pthreads accept, so the request is refused with EINVAL,
    // whose text is the description expected below.
    Status status = platform::run_on_named_thread("too-small", 1, [&] { ran = true; });
    ASSERT_FALSE(status.ok());
    EXPECT_FALSE(ran);
    EXPECT_EQ(status.error().description, "Invalid argument");
}

// Each fatal path writes exactly its report and aborts.
using RunShellDeathTest = ::testing::Test;

TEST_F(RunShellDeathTest, ThreadCreationFailure) {
    // The harness is built inside the statement, so it lives in the child process only. The
    // pattern is anchored at both ends, so extra error output would fail the test too.
    EXPECT_EXIT(
        {
            Harness harness;
            harness.parts.run_on_named_thread = [](std::string_view, std::size_t, std::function<void()>) -> Status {
                return make_error("Resource temporarily unavailable");
            };
            (void)run_shell_with(harness.parts);
        },
        ::testing::KilledBySignal(SIGABRT),
        "^unable to create thread with 8MiB stack: Resource temporarily unavailable\n$");
}

TEST_F(RunShellDeathTest, ConfigurationFailureEndsTheProcessFromItsThread) {
    EXPECT_EXIT(
        {
            Harness harness;
            harness.parts.make_config = []() -> Result<config::EmbeddedConfig> {
                return make_error("configuration could not be generated");
            };
            (void)run_shell_with(harness.parts);
        },
        ::testing::KilledBySignal(SIGABRT), "^configuration could not be generated\n$");
}

TEST_F(RunShellDeathTest, BuildFailure) {
    EXPECT_EXIT(
        {
            Harness harness;
            harness.builder.build_failure = "deep-link: invalid desktop scheme";
            (void)run_shell_with(harness.parts);
        },
        ::testing::KilledBySignal(SIGABRT),
        "^Qt uygulamasi calistirilirken hata olustu: deep-link: invalid desktop scheme\n$");
}

TEST_F(RunShellDeathTest, SetupFailure) {
    EXPECT_EXIT(
        {
            auto step = fatal_on_failure(
                [](toolkit::Application&) -> Status { return make_error("window could not be created"); },
                fatal_error);
            NoApplication app;
            (void)step(app);
        },
        ::testing::KilledBySignal(SIGABRT),
        "^Failed to setup app: error encountered during setup hook: window could not be created\n$");
}

TEST(RunShell, ASucceedingSetupStepPassesThrough) {
    int calls = 0;
    auto step = fatal_on_failure(
        [&calls](toolkit::Application&) -> Status {
            ++calls;
            return {};
        },
        [](std::string_view) { ADD_FAILURE() << "fatal handler called"; });
    NoApplication app;
    EXPECT_TRUE(step(app).ok());
    // Shows that the wrapper really ran the inner step, once, and did not report success without
    // it.
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace orvanta::startup
