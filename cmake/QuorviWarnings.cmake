# Warnings for the project's own targets. Call quorvi_target_defaults(target) on each.
# QUORVI_WERROR (on in scripts/test, so in CI and in every landing) makes each warning an error;
# a plain cmake build leaves it off, so that a newer compiler's new warnings never stop one.
option(QUORVI_WERROR "Treat the project's warnings as errors" OFF)
function(quorvi_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(QUORVI_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
