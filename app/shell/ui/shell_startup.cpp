#include "shell/ui/shell_startup.h"

namespace corvanta::shell {

// Until the controller's start-up lands: nothing starts, every wrapper is
// its child.
QCoro::Task<> attachAppController(QWidget*, std::shared_ptr<base::rx::Container>)
{
    co_return;
}

QWidget* wrapAppStateManager(base::rx::Container&, QWidget* child) { return child; }
QWidget* wrapProxyManager(base::rx::Container&, QWidget* child) { return child; }
QWidget* wrapCoreManager(base::rx::Container&, QWidget* child) { return child; }
QWidget* wrapConnectivity(base::rx::Container&, QWidget* child) { return child; }

}  // namespace corvanta::shell
