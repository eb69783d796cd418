# Makes release_presets.h, the downloads that CMakePresets.json's release
# presets describe, as scripts/lib/downloads.cmake gives them to the
# release: one PresetDownload a download, each field by its name (a string,
# a bool, a list as its words with one space between them), so that the
# release's tests read the same data by the same names as the release.
function(quorva8_release_downloads out_dir)
  set(presets ${CMAKE_SOURCE_DIR}/CMakePresets.json)
  set(reader ${CMAKE_SOURCE_DIR}/scripts/lib/downloads.cmake)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${presets} ${reader})
  execute_process(COMMAND ${CMAKE_COMMAND} -P ${reader} ${presets}
    OUTPUT_VARIABLE json ERROR_VARIABLE error RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the release presets' downloads: ${error}")
  endif()
  string(JSON count LENGTH "${json}")
  if(count EQUAL 0)
    message(FATAL_ERROR "${presets}: no release preset describes a download")
  endif()
  # The fields, by the first download's: downloads.cmake gives each every one.
  string(JSON first GET "${json}" 0)
  string(JSON nfields LENGTH "${first}")
  math(EXPR last_field "${nfields} - 1")
  set(fields "")
  set(members "")
  foreach(f RANGE ${last_field})
    string(JSON field MEMBER "${first}" ${f})
    string(JSON type TYPE "${first}" ${field})
    list(APPEND fields ${field})
    if(type STREQUAL "BOOLEAN")
      string(APPEND members "  bool ${field};\n")
    elseif(type STREQUAL "ARRAY")
      string(APPEND members "  const char* ${field};  // a list: its words\n")
    else()
      string(APPEND members "  const char* ${field};\n")
    endif()
  endforeach()
  math(EXPR last "${count} - 1")
  set(rows "")
  foreach(i RANGE ${last})
    set(row "")
    foreach(field IN LISTS fields)
      string(JSON type TYPE "${json}" ${i} ${field})
      string(JSON value GET "${json}" ${i} ${field})
      if(type STREQUAL "BOOLEAN")
        if(value)
          set(value true)
        else()
          set(value false)
        endif()
      elseif(type STREQUAL "ARRAY")
        string(JSON n LENGTH "${json}" ${i} ${field})
        set(words "")
        if(n GREATER 0)
          math(EXPR n_last "${n} - 1")
          foreach(k RANGE ${n_last})
            string(JSON word GET "${json}" ${i} ${field} ${k})
            list(APPEND words "${word}")
          endforeach()
        endif()
        list(JOIN words " " value)
        set(value "\"${value}\"")
      else()
        set(value "\"${value}\"")
      endif()
      string(APPEND row " .${field} = ${value},")
    endforeach()
    string(APPEND rows "    {${row}},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${out_dir}/release_presets.h CONTENT
"// Made from CMakePresets.json's release presets at configure time, as
// scripts/lib/downloads.cmake reads them: edit the presets.
#pragma once

struct PresetDownload {
${members}};

inline constexpr PresetDownload kPresetDownloads[] = {
${rows}};
" @ONLY)
endfunction()
