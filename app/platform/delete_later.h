#pragma once
// A unique_ptr deleter for QObjects whose last signal may still be on the
// stack when the owner lets go: the object is deleted by the event loop.

#include <memory>

#include <QObject>

namespace corvanta::platform {

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <typename T>
using LaterPtr = std::unique_ptr<T, DeleteLater>;

}  // namespace corvanta::platform
