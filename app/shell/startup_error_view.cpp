/*
 * Builds a page with a bold message, a scrollable trace and a copy button, all in the constructor.
 * The masked message and trace are joined once into text_, with a blank line between them, and the
 * button's handler reads that member at each click.
 */
#include "shell/startup_error_view.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/log.h"
#include "l10n/localized_messages.h"

namespace corvanta::shell {

StartupErrorView::StartupErrorView(const QString& error, const QString& stackTrace, QWidget* parent)
    : QWidget(parent),
      text_(base::maskLogText(error) + QStringLiteral("\n\n") + base::maskLogText(stackTrace))
{
    setObjectName(QStringLiteral("startupError"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* message = new QLabel(base::maskLogText(error), this);
    message->setObjectName(QStringLiteral("startupErrorMessage"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = message->font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setBold(true);
    message->setFont(font);
    layout->addWidget(message);

    auto* trace = new QPlainTextEdit(base::maskLogText(stackTrace), this);
    trace->setObjectName(QStringLiteral("startupErrorTrace"));
    trace->setReadOnly(true);
    trace->setLineWrapMode(QPlainTextEdit::NoWrap);
    trace->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Stretch 1 gives the trace the spare height; the message and the button keep to what they
    // need.
    layout->addWidget(trace, 1);

    auto* copy = new QPushButton(l10n::LocalizedMessages().copy(), this);
    copy->setObjectName(QStringLiteral("startupErrorCopy"));
    // With this as the context object the connection ends with the view, so the handler cannot
    // read text_ after it is gone.
    connect(copy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(text_); });
    layout->addWidget(copy, 0, Qt::AlignRight);
}

}  // namespace corvanta::shell
