# What CMake's file API answered for a build directory that asked it before
# it was configured (.cmake/api/v1/query/toolchains-v1 and cache-v2): the
# compilers and the cache, as CMake itself found them.
#   cmake -P scripts/lib/file-api.cmake BUILD_DIR [CACHE ENTRY...]
# One line each, " " between the words:
#   compiler LANGUAGE PATH    the compiler of each language the build enabled
#   cache NAME VALUE          each CACHE ENTRY the build has
cmake_minimum_required(VERSION 3.25)
set(dir "${CMAKE_ARGV3}")
set(reply "${dir}/.cmake/api/v1/reply")
file(GLOB indexes "${reply}/index-*.json")
if(NOT indexes)
  message(FATAL_ERROR "${dir}: no answer of CMake's file API (ask it before the first configure)")
endif()
# The newest answer: the names hold the time they were written.
list(SORT indexes)
list(POP_BACK indexes index)
file(READ "${index}" index)

function(reply_of object out)
  string(JSON file ERROR_VARIABLE missing GET "${index}" reply ${object} jsonFile)
  if(missing)
    message(FATAL_ERROR "${dir}: the file API did not answer ${object}")
  endif()
  file(READ "${reply}/${file}" json)
  set(${out} "${json}" PARENT_SCOPE)
endfunction()

function(say line)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${line}")
endfunction()

reply_of(toolchains-v1 toolchains)
string(JSON count LENGTH "${toolchains}" toolchains)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON language GET "${toolchains}" toolchains ${i} language)
  string(JSON path GET "${toolchains}" toolchains ${i} compiler path)
  say("compiler ${language} ${path}")
endforeach()

reply_of(cache-v2 cache)
math(EXPR last_argument "${CMAKE_ARGC} - 1")
if(last_argument LESS 4)
  return()
endif()
string(JSON count LENGTH "${cache}" entries)
math(EXPR last "${count} - 1")
foreach(a RANGE 4 ${last_argument})
  set(wanted "${CMAKE_ARGV${a}}")
  foreach(i RANGE ${last})
    string(JSON name GET "${cache}" entries ${i} name)
    if(name STREQUAL wanted)
      string(JSON value GET "${cache}" entries ${i} value)
      say("cache ${name} ${value}")
    endif()
  endforeach()
endforeach()
