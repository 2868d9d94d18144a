# The Windows package: the three programs and the README in a zip, and an NSIS installer.
# `cmake --build <dir> --target windows_package` makes both in the build folder.
set(TIRVIEW_PACKAGE ${PROJECT_NAME}-${PROJECT_VERSION}-windows-x64)
set(TIRVIEW_STAGE ${CMAKE_BINARY_DIR}/package/${TIRVIEW_PACKAGE})
set(TIRVIEW_ZIP ${CMAKE_BINARY_DIR}/${TIRVIEW_PACKAGE}.zip)
set(TIRVIEW_SETUP ${CMAKE_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}-setup.exe)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/tirview.nsi.in
               ${CMAKE_BINARY_DIR}/package/tirview.nsi @ONLY)

find_program(TIRVIEW_MAKENSIS makensis REQUIRED)
add_custom_target(windows_package
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TIRVIEW_STAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TIRVIEW_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tirview> $<TARGET_FILE:tirdump>
          $<TARGET_FILE:tirgen> ${PROJECT_SOURCE_DIR}/README.md ${TIRVIEW_STAGE}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${TIRVIEW_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${TIRVIEW_ZIP} --format=zip ${TIRVIEW_PACKAGE}
  COMMAND ${TIRVIEW_MAKENSIS} -V2 -INPUTCHARSET UTF8 ${CMAKE_BINARY_DIR}/package/tirview.nsi
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/package
  DEPENDS tirview tirdump tirgen
  COMMENT "Packing ${TIRVIEW_PACKAGE}.zip and the installer"
  VERBATIM)
