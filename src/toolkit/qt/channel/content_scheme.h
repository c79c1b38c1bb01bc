#pragma once
// The shell's own content scheme. The shell embeds no front end, so the scheme has nothing
// to serve; it exists so that the engine treats it as a secure origin of ours and never
// hands it to the operating system. What it would serve (the configuration's files) goes
// out with the configuration's content security policy as its header, which the engine
// lets a scheme handler attach from Qt 6.6 on; before that the scheme serves nothing at
// all, so that no page of ours runs without its policy.

#include <QWebEngineUrlSchemeHandler>
#include <string>
#include <vector>

#include "config/embedded_config.h"

namespace orvanta::toolkit::qt {

// Must run before the QApplication exists; the engine reads its schemes once.
void register_content_scheme(const std::string& name);

class ContentSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    ContentSchemeHandler(std::string policy, std::vector<config::ContentFile> files, QObject* parent);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QByteArray policy_;
    std::vector<config::ContentFile> files_;
};

}  // namespace orvanta::toolkit::qt
