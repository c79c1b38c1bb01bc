#pragma once
// The shell's own content scheme. The shell embeds no front end, so the scheme has nothing
// to serve; it exists so that the engine treats it as a secure origin of ours and never
// hands it to the operating system.

#include <QWebEngineUrlSchemeHandler>
#include <string>

namespace orvanta::toolkit::qt {

// Must run before the QApplication exists; the engine reads its schemes once.
void register_content_scheme(const std::string& name);

class ContentSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    ContentSchemeHandler(std::string policy, QObject* parent);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QByteArray policy_;
};

}  // namespace orvanta::toolkit::qt
