#pragma once
// The controller's two dialogs: a new mixed port when the one set is taken,
// and the offer of a new version.
//
//   std::optional<int> port = co_await showPortDialog(context, 7890);     // none: cancelled
//   std::optional<bool> go = co_await showUpdateOfferDialog(context, notes, "macOS", "v1.2.0");

#include <optional>

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace corvanta::shell {

// Opens with port + 1; Confirm accepts only 1024 to 49151.
QCoro::Task<std::optional<int>> showPortDialog(QWidget* context, int port);

// true: download, false: not now, none: closed otherwise.
QCoro::Task<std::optional<bool>> showUpdateOfferDialog(QWidget* context, QString notes, QString platformLabel,
                                                        QString version);

}  // namespace corvanta::shell
