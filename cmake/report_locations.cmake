# Makes report_locations.h, the program's constants for the places a run can
# end with a report, from docs/report-locations.tsv: the same file the README's
# and the man page's tables come from, so none of them can say otherwise.
function(quorva8_report_locations tsv out_dir)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tsv})
  file(STRINGS ${tsv} lines)
  set(body "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^([0-9A-F][0-9A-F][0-9A-F][0-9A-F]):([0-9A-F][0-9A-F][0-9A-F][0-9A-F])\t(k[A-Za-z]+)\t")
      message(FATAL_ERROR "${tsv}: a row must start with SSSS:OOOO, a tab and a constant: ${line}")
    endif()
    string(APPEND body "constexpr CodeLocation ${CMAKE_MATCH_3}{0x${CMAKE_MATCH_1}, 0x${CMAKE_MATCH_2}};\n")
  endforeach()
  set(text "// Made from docs/report-locations.tsv at configure time: edit that file.\n#pragma once\n\n#include \"core/run_end.h\"\n\n${body}")
  file(CONFIGURE OUTPUT ${out_dir}/report_locations.h CONTENT "${text}" @ONLY)
endfunction()
