# The browser build, configured by scripts/web inside its emscripten toolchain. The libraries
# come from the toolchain's sysroot (built there by scripts/web-inside); the content is packed
# into one data file that the page downloads before the first frame, under /content.
set(QUORVI_LAYERS platform engine game app)
set(QUORVI_WEB_SOUNDS "" CACHE PATH "The sounds made by the native sfxgen (build/generated/content/audio)")
set(QUORVI_WEB_SITE ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the page, its script, wasm and data go")
if(NOT IS_DIRECTORY "${QUORVI_WEB_SOUNDS}")
  message(FATAL_ERROR "QUORVI_WEB_SOUNDS must name the folder of the generated sounds")
endif()
set(QUORVI_CONTENT_DIR /content)
set(QUORVI_GENERATED_CONTENT_DIR /content)

# C++ exceptions (the JSON reader's among them) and freetype's longjmp, both WebAssembly's own;
# every library in the sysroot was built the same way.
add_compile_options(-fwasm-exceptions -sSUPPORT_LONGJMP=wasm)
add_link_options(-fwasm-exceptions -sSUPPORT_LONGJMP=wasm)

# SDL_image reads PNG with its built-in decoder here, yet its package asks for libpng all the
# same; an empty stand-in answers that.
if(NOT TARGET PNG::PNG)
  add_library(PNG::PNG INTERFACE IMPORTED)
endif()
# SDL's static packages name their targets *-static; the project links the plain names.
foreach(lib SDL2 SDL2_image SDL2_ttf SDL2_mixer)
  find_package(${lib} REQUIRED)
  if(NOT TARGET ${lib}::${lib} AND TARGET ${lib}::${lib}-static)
    add_library(${lib}::${lib} ALIAS ${lib}::${lib}-static)
  endif()
endforeach()
