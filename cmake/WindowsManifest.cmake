# The Windows programs' manifest (packaging/windows/tirview.manifest): the Windows versions they
# are made for and long paths. tirview_windows_manifest(TARGET) builds it into TARGET.
set(TIRVIEW_MANIFEST_RC ${CMAKE_BINARY_DIR}/generated/manifest.rc)
# 1 is the manifest a process takes (CREATEPROCESS_MANIFEST_RESOURCE_ID), 24 its type.
file(WRITE ${TIRVIEW_MANIFEST_RC}
     "1 24 \"${PROJECT_SOURCE_DIR}/packaging/windows/tirview.manifest\"\n")
set_property(SOURCE ${TIRVIEW_MANIFEST_RC} APPEND PROPERTY OBJECT_DEPENDS
             ${PROJECT_SOURCE_DIR}/packaging/windows/tirview.manifest)

function(tirview_windows_manifest target)
  if(WIN32)
    target_sources(${target} PRIVATE ${TIRVIEW_MANIFEST_RC})
  endif()
endfunction()
