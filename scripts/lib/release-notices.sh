# shellcheck shell=bash
# Sourced by scripts/release, the notices: what a program holds of other
# people's code and on what terms, for its third-party notice, the .deb's
# copyright file and Built-Using. What each library is comes from
# packaging/libraries; which libraries a program holds, and at what version,
# from its link and this machine's dpkg (or a bundled npm package's own
# files), so that a notice names what was used, not what was meant.
#
#   read_libraries FILE                     reads the libraries' facts (packaging/libraries)
#   libraries_of FILE...                    "package library file..." a line, for the files a link took
#   npm_libraries DIR                       "npm:name@version library dir licence" a line,
#                                           for the npm packages DIR's page bundles
#   third_party_notices VERSION PROGRAM LICENCE LINES
#                                           the notice of a program holding the libraries of LINES
#   linked_summary LINES                    one line a library, for the .deb's copyright file
#   built_using LINES                       the .deb's Built-Using
#
# LINES: what libraries_of and npm_libraries print, one string. Needs
# package_of from scripts/lib/release.sh.

declare -gA LIBRARY=()    # "NAME Field": a field of a library's or a licence text's paragraph
declare -ga LIBRARIES=()  # the libraries' names, in the file's order

# packaging/libraries into LIBRARY and LIBRARIES: paragraphs as in a Debian
# control file, a line that starts with a space going on with the field
# above it (" ." an empty line), # a comment.
read_libraries() {  # file
  local line name='' field='' value
  while IFS= read -r line || [ -n "$line" ]; do
    case $line in
      '#'*) ;;
      '') name='' ;;
      ' .') LIBRARY[$name $field]+=$'\n' ;;
      ' '*) LIBRARY[$name $field]+=${LIBRARY[$name $field]:+$'\n'}${line# } ;;
      *:*)
        field=${line%%:*}
        value=${line#*:}
        value=${value# }
        if [ -z "$name" ]; then
          name=$value
          [ "$field" != Library ] || LIBRARIES+=("$name")
        fi
        LIBRARY[$name $field]=$value ;;
      *) echo "$1: not a field: $line" >&2; return 1 ;;
    esac
  done <"$1"
}

# The library a Debian package gives, by the patterns of its paragraph.
_library_of_package() {  # package without :arch
  local library pattern
  for library in "${LIBRARIES[@]}"; do
    for pattern in ${LIBRARY[$library Packages]:-}; do
      # shellcheck disable=SC2053 # the pattern is one
      [[ $1 == $pattern ]] && { printf '%s\n' "$library"; return; }
    done
  done
  return 1
}

# Per line: package (as dpkg names it), its library, then the names of the
# files it gave.
libraries_of() {  # file...
  local f p library
  for f in "$@"; do
    p=$(package_of "$f") || return 1
    library=$(_library_of_package "${p%%:*}") ||
      { echo "no notice is known for $p, which gives the program $f: add it to packaging/libraries" >&2; return 1; }
    printf '%s %s %s\n' "$library" "$p" "${f##*/}"
  done | sort -k1,1 -k2,2 -k3,3 | awk '
    { key = $1 " " $2 }
    key != last { if (last != "") print line; line = $2 " " $1 " " $3; last = key; next }
    { line = line " " $3 }
    END { if (last != "") print line }'
}

# Per line: "npm:" with the package's name and version, its library, its
# directory and its licence, for each npm package that DIR's
# package-lock.json installs for the page (not those only its build uses).
npm_libraries() {  # dir
  local packages path name version licence library
  packages=$(cmake -P scripts/lib/npm-packages.cmake "$1") || return 1
  [ -n "$packages" ] || return 0
  while read -r path name version licence; do
    library=''
    for library in "${LIBRARIES[@]}" ''; do
      [ -n "$library" ] || break
      [ "${LIBRARY[$library Npm]:-}" != "$name" ] || break
    done
    [ -n "$library" ] ||
      { echo "no notice is known for the npm package $name: add it to packaging/libraries" >&2; return 1; }
    printf 'npm:%s@%s %s %s %s\n' "$name" "$version" "$library" "$1/$path" "$licence"
  done <<<"$packages"
}

# The licence file an npm package carries.
_npm_licence_file() {  # package directory
  local f
  for f in "$1"/LICENSE "$1"/LICENSE.* "$1"/LICENCE "$1"/LICENCE.* "$1"/license "$1"/license.*; do
    [ -f "$f" ] && { printf '%s\n' "$f"; return; }
  done
  echo "$1: no licence file" >&2
  return 1
}

_snapshot_url() {  # source package, version
  local v=${2//+/%2B}
  v=${v//:/%3A}
  printf 'https://snapshot.debian.org/package/%s/%s/\n' "$1" "$v"
}

# The upstream source of a package: "source version", from its own source
# package or else from its Built-Using.
_upstream_source() {  # package, library
  local pattern src srcver entry name
  pattern=${LIBRARY[$2 Upstream]}
  src=$(dpkg-query -W -f='${source:Package}' "$1")
  srcver=$(dpkg-query -W -f='${source:Version}' "$1")
  if [[ $src =~ $pattern ]]; then
    printf '%s %s\n' "$src" "$srcver"
    return
  fi
  while IFS= read -r entry; do
    name=${entry%% *}
    if [[ $name =~ $pattern ]]; then
      entry=${entry#*(= }
      printf '%s %s\n' "$name" "${entry%)}"
      return
    fi
  done < <(dpkg-query -W -f='${Built-Using}\n' "$1" | tr ',' '\n' | sed 's/^ *//')
  echo "no upstream source of $1 found" >&2
  return 1
}

_rule() { printf '%78s\n' '' | tr ' ' "$1"; }

# A line of the notice folded at 78 columns.
_say() {  # printf's arguments
  # shellcheck disable=SC2059
  printf "$@" | fold -s -w 78 | sed 's/ *$//'
}

# A library's part of a notice: its heading, what of it the program holds,
# where it came from and where its source is, its terms.
_library_part() {  # number, program, version, source, library, files
  local n=$1 program=$2 version=$3 p=$4 library=$5 files=$6
  printf '\n'
  _rule '-'
  _say '%d. %s\n' "$n" "${LIBRARY[$library Title]}"
  _rule '-'
  if [[ $p == npm:* ]]; then
    local package=${p#npm:} licence
    read -r _ licence <<<"$files"
    _say 'In %s: the npm package %s\n' "${LIBRARY[$library In]:-$program}" "${package%@*}"
    printf 'npm package: %s %s (licence: %s)\n' "${package%@*}" "${package##*@}" "$licence"
    printf 'Its source:\n'
    printf '    npm pack %s\n' "$package"
  else
    local version_of arch upstream src srcver own ownver
    version_of=$(dpkg-query -W -f='${Version}' "$p")
    arch=$(dpkg-query -W -f='${Architecture}' "$p")
    upstream=$(_upstream_source "$p" "$library") || return 1
    read -r src srcver <<<"$upstream"
    own=$(dpkg-query -W -f='${source:Package}' "$p")
    ownver=$(dpkg-query -W -f='${source:Version}' "$p")
    _say 'In %s: %s\n' "${LIBRARY[$library In]:-$program}" "${files// /, }"
    printf 'Debian package: %s %s (%s)\n' "${p%%:*}" "$version_of" "$arch"
    if [ "$own" = "$src" ]; then
      printf 'Built from the Debian source package %s %s. Its source:\n' "$src" "$srcver"
    else
      _say 'Built by the Debian source package %s %s from the source of %s %s.\n' \
        "$own" "$ownver" "$src" "$srcver"
      printf 'Their source:\n'
      printf '    apt-get source %s=%s\n' "$own" "$ownver"
      printf '    %s\n' "$(_snapshot_url "$own" "$ownver")"
    fi
    printf '    apt-get source %s=%s\n' "$src" "$srcver"
    printf '    %s\n' "$(_snapshot_url "$src" "$srcver")"
  fi
  printf '%s\n' "${LIBRARY[$library Terms]}" | sed "s/quorva8-fix-VERSION-source/quorva8-fix-$version-source/"
}

# The third-party notice of one program: each library the link put into
# it (or the page bundles), with the package and source package it came from
# and its licence; then those packages' copyright files and the licences'
# texts. LINES: from libraries_of and npm_libraries; empty for a program that
# holds no library. LICENCE: the name of the licence file in the download
# beside it.
third_party_notices() {  # version, program, licence file, lines
  local version=$1 program=$2 licence=$3 lines=$4
  printf 'quorva8-fix %s: the third-party notices of %s\n\n' "$version" "$program"
  # The paragraphs name the program: filled again to the width of the rest.
  if [ -z "$lines" ]; then
    fmt -w 76 <<EOF
$program holds no code of any library: no C or C++ library is linked into
it. Its start-up, its memory routines and its calls to the system are
quorva8-fix's own, under the MIT licence in $licence. There is nothing
else to name here.
EOF
    return
  fi
  if [[ $lines != *npm:* ]]; then
    fmt -w 76 <<EOF
quorva8-fix's own code is under the MIT licence ($licence). The program,
$program, also holds code of the libraries below, linked into it when it
was built. Each is named with the Debian package it came from, its
licence and where to get its source; the Debian copyright files of those
packages and the full texts of their licences follow.
EOF
  else
    fmt -w 76 <<EOF
quorva8-fix's own code is under the MIT licence ($licence). The program,
$program, also holds code of the libraries below, linked into it when it
was built, and the page carries the npm packages below, bundled into it
when it was built, and any other file below made from a Debian package's
(its font). Each is named with the Debian or npm package it came from, its
licence and where to get its source; the Debian copyright files of those
packages, the npm packages' own licence files and the full texts of the
licences follow.
EOF
  fi
  local library p l files n=0 t
  local copyrights=() texts=()
  for library in "${LIBRARIES[@]}"; do
    while read -r p l files; do
      [ "$l" = "$library" ] || continue
      n=$((n + 1))
      _library_part "$n" "$program" "$version" "$p" "$library" "$files" || return 1
      [[ $p != npm:* ]] || p="$p ${files%% *}"
      copyrights+=("$p")
      for t in ${LIBRARY[$library Texts]:-}; do
        [[ " ${texts[*]} " == *" $t "* ]] || texts+=("$t")
      done
    done <<<"$lines"
  done

  # Each copyright file once, under the names of every package that has it.
  local i j names file
  local -A done_file=()
  for ((i = 0; i < ${#copyrights[@]}; i++)); do
    p=${copyrights[i]}
    if [[ $p == npm:* ]]; then
      file=$(_npm_licence_file "${p#* }") || return 1
      p=${p%% *}
      printf '\n'
      _rule '='
      printf "The licence of the npm package %s (its %s)\n" "${p#npm:}" "${file##*/}"
      _rule '='
      cat "$file"
      continue
    fi
    file=$(realpath -e "/usr/share/doc/${p%%:*}/copyright") || return 1
    [ -z "${done_file[$file]:-}" ] || continue
    done_file[$file]=1
    names=${p%%:*}
    for ((j = i + 1; j < ${#copyrights[@]}; j++)); do
      [[ ${copyrights[j]} != npm:* ]] || continue
      [ "$(realpath -e "/usr/share/doc/${copyrights[j]%%:*}/copyright")" != "$file" ] || names+=" and ${copyrights[j]%%:*}"
    done
    printf '\n'
    _rule '='
    printf "Debian's copyright file of %s\n" "$names"
    _rule '='
    cat "$file"
  done
  for t in "${texts[@]}"; do
    printf '\n'
    _rule '='
    printf '%s\n' "${LIBRARY[$t Title]:?no Text paragraph for $t in packaging/libraries}"
    _rule '='
    cat "/usr/share/common-licenses/$t" || return 1
  done
}

# One line a library the program holds, for the Comment of the .deb's
# copyright file: "  name (licence): package version, from source version".
linked_summary() {  # lines
  local p library files upstream
  [ -n "$1" ] || return 0
  while read -r p library files; do
    if [[ $p == npm:* ]]; then
      printf '%s (%s): npm package %s\n' "$library" "${LIBRARY[$library Licence]}" "${p#npm:}"
      continue
    fi
    upstream=$(_upstream_source "$p" "$library") || return 1
    printf '%s (%s): %s %s, from %s\n' "$library" "${LIBRARY[$library Licence]}" \
      "${p%%:*}" "$(dpkg-query -W -f='${Version}' "$p")" "$upstream"
  done <<<"$1"
}

# Built-Using: the source packages of what is linked in, as the archive
# keeps them.
built_using() {  # lines
  local p rest sources
  [ -n "$1" ] || return 0
  sources=$(while read -r p rest; do
    [[ $p == npm:* ]] || dpkg-query -W -f='${source:Package} (= ${source:Version})\n' "$p"
  done <<<"$1" | sort -u | paste -sd, | sed 's/,/, /g')
  [ -z "$sources" ] || printf '%s\n' "$sources"
}
