#pragma once
// Diagnostics are single lines on standard error: a fixed text that ends in ": " and
// the failure's description. The sink is an interface so that tests can read them.

#include <string_view>

namespace orvanta {

class Diagnostics {
public:
    virtual ~Diagnostics() = default;
    // Writes prefix + detail and a line feed as one line.
    virtual void write_line(std::string_view prefix, std::string_view detail) = 0;
};

// The process-wide sink that writes to standard error in one write per line.
Diagnostics& stderr_diagnostics();

}  // namespace orvanta
