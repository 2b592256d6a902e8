# sfxgen's command line: --help answers and writes nothing, a wrong call is refused and writes
# nothing either. Run by ctest: cmake -DSFXGEN=... -DWORK=... -P sfxgen_command_line.cmake
set(dir ${WORK}/sfxgen_command_line)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${SFXGEN} --help WORKING_DIRECTORY ${dir}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "OUTPUT_DIR")
  message(FATAL_ERROR "sfxgen --help gave ${rc}:\n${out}${err}")
endif()
foreach(call "" "one;two" "--no-such-option" "-x;out")
  execute_process(COMMAND ${SFXGEN} ${call} WORKING_DIRECTORY ${dir}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    message(FATAL_ERROR "sfxgen ${call} was taken")
  endif()
endforeach()
file(GLOB left LIST_DIRECTORIES true ${dir}/*)
if(left)
  message(FATAL_ERROR "sfxgen wrote where it was not asked to: ${left}")
endif()
