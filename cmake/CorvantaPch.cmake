# Precompiled headers: the outside headers nearly every file includes, parsed
# once per tier instead of once per file.
#   base  the standard library, Qt Core, QCoro, JSON (layers without a window)
#   gui   base + Qt Gui, Widgets and Network
#   test  gui + GoogleTest and GoogleMock
# Each tier is precompiled once, in a host target of its own, and the users
# reuse it. GCC takes a precompiled header only where the host's macros are
# defined alike in the user (the user may define more), so a host compiles
# with the usage requirements of the lowest target of its tier, and
# -Werror=invalid-pch turns a silent fall-back to parsing everything again
# into an error that names the macro.
option(CORVANTA_PCH "Precompile the outside headers nearly every file includes" ON)

set(CORVANTA_PCH_BASE
  <algorithm> <array> <chrono> <cmath> <cstdint> <cstring> <deque> <exception> <functional>
  <limits> <map> <memory> <optional> <set> <stdexcept> <string> <string_view> <tuple>
  <type_traits> <unordered_map> <utility> <variant> <vector> <coroutine>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile> <QFileInfo>
  <QHash> <QObject> <QPointer> <QProcess> <QRegularExpression> <QSaveFile> <QString>
  <QStringList> <QTemporaryDir> <QTimer> <QUrl> <QUrlQuery>
  <nlohmann/json.hpp> <qcoro/qcorotask.h>)
set(CORVANTA_PCH_GUI ${CORVANTA_PCH_BASE}
  <QAbstractButton> <QAbstractListModel> <QApplication> <QColor> <QEvent> <QFontMetricsF>
  <QGridLayout> <QGuiApplication> <QHBoxLayout> <QHostAddress> <QImage> <QLabel> <QLineEdit>
  <QListView> <QMouseEvent> <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest>
  <QPainter> <QPainterPath> <QPixmap> <QResizeEvent> <QScrollArea> <QScrollBar>
  <QStyledItemDelegate> <QTextLayout> <QVBoxLayout> <QWidget>)
set(CORVANTA_PCH_TEST ${CORVANTA_PCH_GUI}
  <gtest/gtest.h> <gmock/gmock.h> ${CMAKE_SOURCE_DIR}/tests/support/printers.h)

if(CORVANTA_PCH)
  add_compile_options(-Werror=invalid-pch)
endif()

# corvanta_pch_host(TIER NAME FROM target): the target that precompiles a
# tier. It compiles with the usage requirements of FROM (the lowest target of
# the tier) without linking it, so that FROM itself can reuse the tier.
function(corvanta_pch_host tier name)
  cmake_parse_arguments(H "" "FROM" "" ${ARGN})
  if(NOT CORVANTA_PCH)
    return()
  endif()
  add_library(${name} STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_host.cpp)
  foreach(kind COMPILE_DEFINITIONS INCLUDE_DIRECTORIES COMPILE_OPTIONS)
    set_property(TARGET ${name} PROPERTY ${kind} $<TARGET_PROPERTY:${H_FROM},INTERFACE_${kind}>)
  endforeach()
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  string(TOUPPER ${tier} upper)
  target_precompile_headers(${name} PRIVATE ${CORVANTA_PCH_${upper}})
  set_property(GLOBAL PROPERTY corvanta_pch_host_${tier} ${name})
endfunction()

# corvanta_pch(TIER targets...): the targets reuse the tier's headers.
function(corvanta_pch tier)
  if(NOT CORVANTA_PCH)
    return()
  endif()
  get_property(host GLOBAL PROPERTY corvanta_pch_host_${tier})
  if(NOT host)
    message(FATAL_ERROR "corvanta_pch: no host for the tier ${tier}")
  endif()
  foreach(target ${ARGN})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${host})
  endforeach()
endfunction()
