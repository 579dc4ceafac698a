# zym_e2e_cases(PREFIX NAME FILES CASE_FILE... [LABELS LABEL...] [TIMEOUT SECONDS]
#               [RESOURCE_LOCK NAME])
#
# Registers every case of each case file (a Python module run by
# tests/e2e/harness.py) as the CTest test PREFIX.CASE, with the paths of this
# build's programs as options. A new case file in an e2e folder is one more
# name in its FILES. Cases with the same RESOURCE_LOCK run one at a time.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(zym_e2e_cases)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "PREFIX;TIMEOUT;RESOURCE_LOCK" "FILES;LABELS")
  if(NOT arg_PREFIX OR NOT arg_FILES)
    message(FATAL_ERROR "zym_e2e_cases: PREFIX and FILES are needed")
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 180)
  endif()
  set(harness "${PROJECT_SOURCE_DIR}/tests/e2e/harness.py")
  set(options --bin-dir "${CMAKE_BINARY_DIR}/bin" --build-dir "${CMAKE_BINARY_DIR}")
  if(TARGET zym-sim)
    list(APPEND options --sim "$<TARGET_FILE:zym-sim>")
  endif()
  if(TARGET ftd2xx_stand_in)
    list(APPEND options --standin "$<TARGET_FILE:ftd2xx_stand_in>")
  endif()
  foreach(file IN LISTS arg_FILES)
    get_filename_component(file "${file}" ABSOLUTE)
    execute_process(COMMAND "${Python3_EXECUTABLE}" "${harness}" "${file}" --list
                    OUTPUT_VARIABLE cases OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}" "${harness}")
    string(REPLACE "\n" ";" cases "${cases}")
    foreach(case IN LISTS cases)
      add_test(NAME ${arg_PREFIX}.${case}
               COMMAND "${Python3_EXECUTABLE}" "${harness}" "${file}" ${case} ${options})
      set_tests_properties(${arg_PREFIX}.${case} PROPERTIES LABELS "${arg_LABELS}"
                                                            TIMEOUT ${arg_TIMEOUT})
      if(arg_RESOURCE_LOCK)
        set_tests_properties(${arg_PREFIX}.${case} PROPERTIES RESOURCE_LOCK ${arg_RESOURCE_LOCK})
      endif()
    endforeach()
  endforeach()
endfunction()
