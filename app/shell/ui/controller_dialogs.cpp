/*
 * Answers both dialog requests at once with no value, the result of a cancelled or closed dialog.
 */
#include "shell/ui/controller_dialogs.h"

namespace corvanta::shell {

QCoro::Task<std::optional<int>> showPortDialog(QWidget*, int)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> showUpdateOfferDialog(QWidget*, QString, QString, QString)
{
    co_return std::nullopt;
}

}  // namespace corvanta::shell
