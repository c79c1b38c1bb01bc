#pragma once
// Every word the shell itself puts on the screen, in the user's language through Qt's
// translation system (the catalogues in translations/, built into the program). What the
// behaviour fixes stays the same in every language and is not here: the menu's labels, the
// lines on standard error, the page scripts and the policy's texts.

#include <QString>
#include <QtGlobal>
#include <optional>

#include "navigation/offline_page.h"
#include "permissions/web_features.h"

namespace orvanta::toolkit::qt::texts {

// The permission prompt.
QString permission_title();
QString permission_question(const QString& host, permissions::WebFeature feature);
QString permission_allow();
QString permission_block();

// The download strip.
QString downloads_name();
QString download_progress_name();
QString download_size(qint64 bytes);
QString download_received_of_total(qint64 received, qint64 total);
QString download_done();
QString download_cancelled();
QString download_failed(const QString& reason);
QString download_percent(int percent);
QString download_row_name(const QString& file, const QString& state);
QString download_cancel();
QString download_show();
QString downloads_dismiss();

// The moment's notices over the window.
QString fullscreen_notice();
QString zoom_notice(int percent);

// The About box.
QString about_title(const QString& product);
QString about_engine_line(const QString& engine);

// The offline page; no failure while the first load is still waiting.
OfflineWords offline_words(std::optional<LoadFailure> failure);

}  // namespace orvanta::toolkit::qt::texts
