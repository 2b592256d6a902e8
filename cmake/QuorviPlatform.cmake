# Platform files that differ between the native build and the browser build sit side by side:
# NAME.cpp is the native one and NAME_web.cpp the browser's, behind the same header. Every
# other file is shared.
#
#   quorvi_platform_sources(OUT_VAR)   the .cpp files of the calling folder for this build
function(quorvi_platform_sources out)
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(chosen ${all})
  foreach(file ${all})
    if(file MATCHES "^(.*)_web\\.cpp$")
      if(EMSCRIPTEN)
        list(REMOVE_ITEM chosen ${CMAKE_MATCH_1}.cpp)
      else()
        list(REMOVE_ITEM chosen ${file})
      endif()
    endif()
  endforeach()
  set(${out} ${chosen} PARENT_SCOPE)
endfunction()
