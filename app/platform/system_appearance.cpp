/*
 * Judges the desktop dark when the application palette's window colour has a lightness below one
 * half.
 */
#include "platform/system_appearance.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace corvanta::platform {

bool systemPrefersDark()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

}  // namespace corvanta::platform
