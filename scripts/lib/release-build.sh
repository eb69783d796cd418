# shellcheck shell=bash
# Sourced by scripts/release, the build: each download's program from its
# preset in CMakePresets.json, in a build directory made afresh, and what
# its link took of the system.
#
#   release_downloads                       the downloads, from the presets (downloads.cmake), into DOWNLOADS
#   download_presets                        their presets' names, one a line, in the presets' order
#   download PRESET FIELD...                the fields of PRESET's download into the caller's variables of those names
#   build_downloads ROOT PRESET...          every download's build, side by side
#   linked_files RECORD                     the system files a link took (ld's map or --trace)

# The presets' downloads as downloads.cmake gives them, a JSON array of one
# object a download, every field there by its name.
declare -g DOWNLOADS=''
release_downloads() {
  DOWNLOADS=$(cmake -P scripts/lib/downloads.cmake)
}

download_presets() {
  jq -r '.[].preset' <<<"$DOWNLOADS"
}

# The fields of a download by their names (CMakePresets.json's release
# presets say what each is), each into the caller's variable of the same
# name: a string as it is, true as "yes" and false as "", a list as its
# words. No value holds a line end (downloads.cmake refuses one), so each
# is a line of jq's answer. A name the data does not have stops the
# release, rather than giving an empty field.
download() {  # preset, field...
  # Its own names start with _, so that none hides a field's variable.
  local _preset=$1 _answer _field _i=0 _values=()
  shift
  # shellcheck disable=SC2016 # jq's own variables
  _answer=$(jq -r --arg preset "$_preset" '
    [.[] | select(.preset == $preset)] as $found
    | if ($found | length) != 1 then error("no download of the preset \($preset)") else $found[0] end
    | . as $d | $ARGS.positional[] | . as $field
    | if ($d | has($field)) | not then error("the download of \($preset) has no field \($field)") else $d[$field] end
    | if type == "array" then join(" ") elif . == true then "yes" elif . == false then "" else . end' \
    --args "$@" <<<"$DOWNLOADS") || return 1
  [ $# -eq 0 ] || mapfile -t _values <<<"$_answer"
  for _field in "$@"; do
    printf -v "$_field" '%s' "${_values[_i++]-}"
  done
}

# Each download's build, all side by side, each in ROOT/PRESET (where the
# release presets build), which must not exist yet: nothing of an earlier
# build, or of a build with another toolchain, can be in the release. A
# download with a script of its own is built by it, with its preset;
# the others by CMake alone. Before the first configure each asks CMake's
# file API for the toolchains and the cache, which BUILDINFO names. Each
# build runs the release's jobs at once.
build_downloads() {  # root, presets...
  local root=$1 preset dir pids=() pid failed=0 script
  shift
  for preset in "$@"; do
    download "$preset" script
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
