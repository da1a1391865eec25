#pragma once
// The snack bar a navigator shows, as tests read it.
//
//   EXPECT_EQ(snackBarText(w->nav), m.emailCodeSendSuccess());

#include <QLabel>
#include <QString>
#include <QWidget>

namespace corvanta::test {

// The snack bar on host (a direct child), or none.
inline QWidget* snackBarOf(const QWidget* host)
{
    return host ? host->findChild<QWidget*>(QStringLiteral("corvantaSnackBar"), Qt::FindDirectChildrenOnly) : nullptr;
}

// The text of that snack bar's first label; "" without one.
inline QString snackBarText(const QWidget* host)
{
    QWidget* bar = snackBarOf(host);
    auto* label = bar ? bar->findChild<QLabel*>() : nullptr;
    return label ? label->text() : QString();
}

}  // namespace corvanta::test
