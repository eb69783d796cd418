# No suite vanishes: what a system's suite needs is given at configure time,
# or the configure fails naming it; a machine that cannot run a suite says so
# with its reason, and a skipped test carrying the reason stands in its
# place in ctest's output.
#
# quorva8_suite_input(<var> <type> <what it is> <how to make it>)
#   declares the cache variable.
# quorva8_suite(<suite> <label> <var>...)
#   sets QUORVA8_<suite>_RUNS in the caller: ON when every <var> is set; OFF,
#   with the skipped test "<label>.NotRunHere: <reason>", when QUORVA8_NOT_HERE_<suite>
#   holds a reason (-DQUORVA8_NOT_HERE_DOS="no DOSBox for this machine").
function(quorva8_suite_input var type what how)
  set(${var} "" CACHE ${type} "${what}")
  set_property(GLOBAL PROPERTY QUORVA8_HOW_${var} "${how}")
endfunction()

function(quorva8_suite suite label)
  set(reason "${QUORVA8_NOT_HERE_${suite}}")
  if(reason)
    # The reason in the test's name, so that ctest's list of the tests that
    # did not run says it.
    set(name "${label}.NotRunHere: ${reason}")
    add_test(NAME "${name}" COMMAND ${CMAKE_COMMAND} -E echo "[  SKIPPED ] ${reason}")
    set_tests_properties("${name}" PROPERTIES LABELS ${label}
                         SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
    set(QUORVA8_${suite}_RUNS OFF PARENT_SCOPE)
    return()
  endif()
  foreach(var IN LISTS ARGN)
    if(NOT ${var})
      get_property(how GLOBAL PROPERTY QUORVA8_HOW_${var})
      message(FATAL_ERROR "${var} is not set: the ${label} suite needs it (made by: ${how}). "
                          "On a machine that cannot run the ${label} suite, set "
                          "QUORVA8_NOT_HERE_${suite} to the reason instead.")
    endif()
  endforeach()
  set(QUORVA8_${suite}_RUNS ON PARENT_SCOPE)
endfunction()
