#pragma once
// The pages in the accessibility tree whenever an assistive technology is active, and no work
// for it when none is.

#include <memory>

namespace orvanta::platform {
class AccessibilityWatch;
}

namespace orvanta::toolkit::qt {

// Must run before the QApplication exists. On Linux the engine keeps its pages out of the
// accessibility tree unless QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY is set when it starts; with
// it set, it builds the tree only while Qt's accessibility is active (an assistive technology
// is there), and nothing otherwise. A value the user set stays.
void allow_engine_accessibility();

// Once the QApplication exists: Qt's accessibility made active when the desktop says an
// assistive technology is, which the toolkit alone may miss (see the definition).
class EngineAccessibility {
public:
    EngineAccessibility();
    ~EngineAccessibility();

private:
    std::unique_ptr<platform::AccessibilityWatch> watch_;
};

}  // namespace orvanta::toolkit::qt
