#include "toolkit/qt/engine/engine_accessibility.h"

#include <QAccessible>
#include <QtGlobal>

#include "platform/platform.h"

namespace orvanta::toolkit::qt {

namespace {

constexpr char ENGINE_ACCESSIBILITY[] = "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY";

}  // namespace

void allow_engine_accessibility() {
    // Qt WebEngine 6.4 asks only whether the variable is set; later versions take "1" as on
    // and "0" as off, and leave it on by default.
    if (!qEnvironmentVariableIsSet(ENGINE_ACCESSIBILITY)) qputenv(ENGINE_ACCESSIBILITY, "1");
}

EngineAccessibility::EngineAccessibility()
    : watch_(platform::watch_accessibility([](bool active) {
          // Qt's own bridge reads the same properties when it starts, but on Qt 6.4 only
          // ScreenReaderEnabled, and never again afterwards.
          if (active && !QAccessible::isActive()) QAccessible::setActive(true);
      })) {}

EngineAccessibility::~EngineAccessibility() = default;

}  // namespace orvanta::toolkit::qt
