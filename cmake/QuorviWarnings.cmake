# Warnings for the project's own targets. Call quorvi_target_defaults(target) on each.
function(quorvi_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()
