#pragma once
// Assembling the application: services in registration order, a set-up step, and a build
// that creates the run loop and initialises the services with their settings sections.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "config/embedded_config.h"
#include "toolkit/api.h"
#include "toolkit/ops/events.h"
#include "toolkit/ops/page_calls.h"

namespace orvanta::toolkit {

struct ServiceContext {
    const config::EmbeddedConfig& config;
    // The process's command line, the program path first.
    std::span<const std::string> arguments;
};

class Service {
public:
    virtual ~Service() = default;
    virtual std::string_view name() const = 0;
    // Reads the service's own settings section; a failure stops the build.
    virtual Status initialise(const ServiceContext& context) = 0;
    // Scripts for the top-level document of every page, after the toolkit's own.
    virtual std::vector<std::string_view> page_scripts() const { return {}; }
    // The service's page commands; pages reach them only as the permission set allows.
    virtual void add_page_operations(ops::OperationTable&) {}
    // Host listeners of the service on the events pages and the host emit.
    virtual void listen_to_events(ops::EventHub&) {}
};

using SetupStep = std::function<Status(Application&)>;

class RunnableApplication {
public:
    virtual ~RunnableApplication() = default;
    // Takes over the calling thread: once the loop is ready the set-up step runs once;
    // returns the loop's exit status when the last window has closed.
    virtual int run() = 0;
};

class ApplicationBuilder {
public:
    virtual ~ApplicationBuilder() = default;
    virtual void register_service(std::unique_ptr<Service> service) = 0;
    virtual void set_setup(SetupStep step) = 0;
    virtual Result<std::unique_ptr<RunnableApplication>> build(config::EmbeddedConfig config) = 0;
};

}  // namespace orvanta::toolkit
