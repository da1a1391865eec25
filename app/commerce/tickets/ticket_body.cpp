/*
 * Builds the first two pages of a body stack: the spinner at index 0 and the error at index 1,
 * provided the stack is empty when passed in. The caller picks the page by index, fills in the
 * error text and connects the button.
 */
#include "commerce/tickets/ticket_body.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "commerce/page_look.h"
#include "widgets/button.h"
#include "widgets/icons.h"
#include "widgets/progress.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

namespace corvanta::commerce {
namespace {
using widgets::ColorScheme;
using widgets::TextTheme;
}  // namespace

TicketBodyPages addLoadingAndErrorPages(QStackedWidget* body, const l10n::Text& retryText)
{
    auto* loading = new QWidget;
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new widgets::CircularProgress, 0, Qt::AlignCenter);
    body->addWidget(loading);

    // The stack takes ownership of both pages, so the pointers returned here are borrowed and last
    // only as long as those pages.
    TicketBodyPages pages;
    auto* errorBox = new QWidget;
    auto* errorColumn = new QVBoxLayout(errorBox);
    errorColumn->setContentsMargins(16, 16, 16, 16);
    errorColumn->setSpacing(0);
    errorColumn->addStretch(1);
    pages.error = new widgets::TextLabel(QString(), &TextTheme::bodyMedium, &ColorScheme::error);
    pages.error->setObjectName(QStringLiteral("errorText"));
    // Error text is shown literally, so angle brackets in it are not read as markup.
    pages.error->setTextFormat(Qt::PlainText);
    pages.error->setAlignment(Qt::AlignCenter);
    pages.error->setWordWrap(true);
    errorColumn->addWidget(pages.error);
    errorColumn->addSpacing(16);
    pages.retry = new widgets::Button(retryText, widgets::ButtonStyle::elevated());
    pages.retry->setObjectName(QStringLiteral("retry"));
    pages.retry->setIconCode(refreshIcon);
    errorColumn->addWidget(pages.retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    body->addWidget(errorBox);
    return pages;
}

}  // namespace corvanta::commerce
