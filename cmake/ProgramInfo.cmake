# The program's names, title and version in one place: a configured header for the code and
# configured copies of the Windows resource and the desktop entry.
set(TIRVIEW_TITLE "Просмотр документации Тирвал")
set(TIRVIEW_GENERATED ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/program_info.h.in
               ${TIRVIEW_GENERATED}/tirview/program_info.h @ONLY)
add_library(tirview_info INTERFACE)
target_include_directories(tirview_info INTERFACE ${TIRVIEW_GENERATED})
