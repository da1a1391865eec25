#pragma once
// The dialogs of the commerce pages that are open under a widget.

#include <QWidget>

#include "commerce/invite/invite_dialogs.h"

namespace corvanta::commerce {

// The first open dialog of type D under root, or null.
template <typename D>
D* openDialog(const QWidget* root)
{
    for (D* d : root->findChildren<D*>()) {
        if (isDialogOpen(d))
            return d;
    }
    return nullptr;
}

// How many dialogs of type D are open under root.
template <typename D>
int openDialogCount(const QWidget* root)
{
    int n = 0;
    for (D* d : root->findChildren<D*>())
        n += isDialogOpen(d);
    return n;
}

}  // namespace corvanta::commerce
