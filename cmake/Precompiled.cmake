# Headers that nearly every file of a target includes, parsed once a target instead of once a
# file: most of the suites' and the widgets' compile time went into Qt's, GoogleTest's and the
# standard library's headers. Each target gets only headers of what it links (core's stay free
# of Qt). TIRVIEW_PCH=OFF builds without them, to check that every file includes what it uses.
option(TIRVIEW_PCH "Precompile the headers most files include" ON)

set(TIRVIEW_PCH_STD <algorithm> <cstdint> <cstring> <filesystem> <functional> <memory>
                    <optional> <string> <string_view> <utility> <vector>)
set(TIRVIEW_PCH_QT_CORE <QByteArray> <QObject> <QString> <QStringList>)
set(TIRVIEW_PCH_QT_WIDGETS <QAction> <QApplication> <QKeyEvent> <QLabel> <QPainter>
                           <QPushButton> <QWidget>)

# tirview_precompile(TARGET [QT_CORE] [QT_WIDGETS] [GTEST] [QT_TEST])
function(tirview_precompile target)
  if(NOT TIRVIEW_PCH)
    return()
  endif()
  cmake_parse_arguments(PCH "QT_CORE;QT_WIDGETS;GTEST;QT_TEST" "" "" ${ARGN})
  set(headers ${TIRVIEW_PCH_STD})
  if(PCH_QT_CORE OR PCH_QT_WIDGETS)
    list(APPEND headers ${TIRVIEW_PCH_QT_CORE})
  endif()
  if(PCH_QT_WIDGETS)
    list(APPEND headers ${TIRVIEW_PCH_QT_WIDGETS})
  endif()
  if(PCH_QT_TEST)
    list(APPEND headers <QTest>)
  endif()
  if(PCH_GTEST)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
