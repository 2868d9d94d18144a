# Warnings for the project's own targets; third-party code is left alone.
function(tirview_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
  if(TIRVIEW_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
