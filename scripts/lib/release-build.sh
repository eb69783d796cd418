# shellcheck shell=bash
# Sourced by scripts/release, the build: each download's program from its
# preset in CMakePresets.json, in a build directory made afresh, and what
# its link took of the system.
#
#   release_downloads                       one line a download, from the presets (downloads.cmake)
#   download LINE                           its fields into the caller's variables, named below
#   build_downloads ROOT LINE...            every download's build, side by side
#   linked_files RECORD                     the system files a link took (ld's map or --trace)

# A line of release_downloads into the caller's variables: preset, system,
# pack, program, files, links, strip, texts, readme, debian_arch, words,
# script, npm (CMakePresets.json's release presets say what each is).
download() {  # line
  IFS='|' read -r preset system pack program files links strip texts readme debian_arch words script npm <<<"$1"
}

release_downloads() {
  cmake -P scripts/lib/downloads.cmake
}

# Each download's build, all side by side, each in ROOT/PRESET (where the
# release presets build), which must not exist yet: nothing of an earlier
# build, or of a build with another toolchain, can be in the release. A
# download with a script of its own is built by it, with its preset;
# the others by CMake alone. Before the first configure each asks CMake's
# file API for the toolchains and the cache, which BUILDINFO names. Each
# build runs the release's jobs at once.
build_downloads() {  # root, download lines...
  local root=$1 line dir pids=() pid failed=0
  # shellcheck disable=SC2034 # download sets them all
  local preset system pack program files links strip texts readme debian_arch words script npm
  shift
  for line in "$@"; do
    download "$line"
    dir=$root/$preset
    if [ -e "$dir" ]; then
      echo "$dir: already there; the release builds in a directory of its own" >&2
      return 1
    fi
    mkdir -p "$dir/.cmake/api/v1/query"
    touch "$dir/.cmake/api/v1/query/toolchains-v1" "$dir/.cmake/api/v1/query/cache-v2"
    if [ -n "$script" ]; then
      bash "$script" "$preset" >"$dir.log" 2>&1 &
    else
      { cmake --preset "$preset" --fresh && cmake --build --preset "$preset" -j"$jobs"; } >"$dir.log" 2>&1 &
    fi
    pids+=("$!:$dir")
  done
  for pid in "${pids[@]}"; do
    dir=${pid#*:}
    if ! wait "${pid%%:*}"; then
      cat "$dir.log" >&2
      echo "the build in $dir failed" >&2
      failed=1
    elif [ ! -f "$dir/CMakeCache.txt" ]; then
      echo "$dir: not built there: CMakePresets.json's release presets build in $root/<preset>" >&2
      failed=1
    fi
  done
  return "$failed"
}

# The system's files a link put into the program, from its GNU ld map
# (-Map) or the list a linker's --trace prints (wasm-ld's too): each archive
# that gave it a member and each object file loaded, by its real path,
# sorted. Files named relative to the build directory, and the tree's own,
# are the project's. A record that names no file at all, not even the
# project's objects, was not written by the link (a trace without --trace
# is empty).
linked_files() {  # map or trace
  local tree inputs
  inputs=$({
    sed -n 's/^\([^ (]*\.a\)(.*/\1/p' "$1"
    sed -n 's/^\(LOAD \)\{0,1\}\([^ ]*\.o\(bj\)\{0,1\}\)$/\2/p' "$1"
  } | sort -u)
  [ -n "$inputs" ] || { echo "$1 names no file the link took: not a link map or --trace" >&2; return 1; }
  tree=$(realpath .)
  while IFS= read -r f; do
    case $f in /*) ;; *) continue ;; esac
    f=$(realpath -e "$f") || return 1
    case $f in "$tree"/*) ;; *) printf '%s\n' "$f" ;; esac
  done <<<"$inputs" | sort -u
}
