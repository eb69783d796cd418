# shellcheck shell=bash
# Sourced by scripts/release: who signs the packages, what each program holds
# of other people's code and on what terms, what built the release. Every
# answer comes from this machine's dpkg, so that it is what was used, not
# what was meant.
#
#   release_maintainer                      the packages' "Name <address>"
#   fill TEMPLATE KEY VALUE...              the template with @KEY@ as VALUE
#   linked_files MAP                        the system files a link took (ld's map or --trace)
#   third_party_notices VERSION PROGRAM LICENCE FILE...
#                                           the notice for a program holding FILE...
#   linked_summary FILE...                  one line a library, for the .deb's copyright
#   built_using FILE...                     the .deb's Built-Using
#   changes_section VERSION                 CHANGELOG.md's section for VERSION
#   package_of FILE                         the Debian package that holds FILE
#   versioned PACKAGE...                    "package (= version)", one a line
#   packages_of_commands COMMAND...         the packages of the programs run

# The packages' maintainer, from DEBFULLNAME and DEBEMAIL as Debian's own
# tools take them (DEBEMAIL may be "Name <address>" by itself). What is not
# set is the project's name, or an address that says it is unset (in the
# .invalid domain, which is never anyone's), with a warning: a release
# should say who made it. A value that would not stay one field is refused.
release_maintainer() {
  local name=${DEBFULLNAME:-} address=${DEBEMAIL:-}
  local re_named='^(.*[^[:space:]])[[:space:]]*<([^<>]*)>$'
  if [[ $address =~ $re_named ]]; then
    [ -n "$name" ] || name=${BASH_REMATCH[1]}
    address=${BASH_REMATCH[2]}
  fi
  if [[ $name =~ [\<\>[:cntrl:]] ]]; then
    echo "DEBFULLNAME is not a name for a Maintainer field: $name" >&2
    return 1
  fi
  if [ -n "$address" ] && ! [[ $address =~ ^[^@[:space:][:cntrl:]\<\>]+@[^@[:space:][:cntrl:]\<\>]+$ ]]; then
    echo "DEBEMAIL is not a mail address: $address" >&2
    return 1
  fi
  local unset=()
  [ -n "$name" ] || { name="quorva8-fix authors"; unset+=(DEBFULLNAME); }
  [ -n "$address" ] || { address="maintainer-unset@quorva8-fix.invalid"; unset+=(DEBEMAIL); }
  if [ ${#unset[@]} -gt 0 ]; then
    local what=${unset[0]}
    [ ${#unset[@]} -eq 1 ] || what="${unset[0]} and ${unset[1]}"
    echo "warning: $what not set: the packages' maintainer is \"$name <$address>\"" >&2
  fi
  printf '%s <%s>\n' "$name" "$address"
}

# A template with each @KEY@ replaced by its value, taken as it stands (no
# character of a value is a substitution's own).
fill() {  # template, then KEY VALUE pairs
  local text
  text=$(<"$1")
  shift
  while [ $# -gt 0 ]; do
    text=${text//"@$1@"/"$2"}
    shift 2
  done
  printf '%s\n' "$text"
}

# The system's files a link put into the program, from its GNU ld map
# (-Map) or the list a linker's --trace prints (wasm-ld's too): each archive
# that gave it a member and each object file loaded, by its real path,
# sorted. Files of the tree itself are the project's.
linked_files() {  # map or trace
  local tree
  tree=$(realpath .)
  {
    sed -n 's/^\(\/[^ (]*\.a\)(.*/\1/p' "$1"
    sed -n 's/^\(LOAD \)\{0,1\}\(\/[^ ]*\.o\)$/\2/p' "$1"
  } | sort -u | while IFS= read -r f; do
    f=$(realpath -e "$f") || return 1
    case $f in "$tree"/*) ;; *) printf '%s\n' "$f" ;; esac
  done | sort -u
}

# The Debian package that holds a file, as dpkg names it (with :arch for a
# package of several architectures).
package_of() {  # file
  local owner
  owner=$(dpkg-query -S "$1" 2>/dev/null || dpkg-query -S "${1#/usr}" 2>/dev/null) ||
    { echo "no Debian package holds $1" >&2; return 1; }
  owner=${owner%%: /*}
  case $owner in *,*) echo "several packages hold $1: $owner" >&2; return 1 ;; esac
  printf '%s\n' "$owner"
}

versioned() {  # package...
  local p
  for p in "$@"; do
    printf '%s (= %s)\n' "$p" "$(dpkg-query -W -f='${Version}' "$p")"
  done
}

# The packages of the programs a build ran, found as the shell finds them.
packages_of_commands() {  # command or path...
  local c path
  for c in "$@"; do
    path=$(command -v "$c") || { echo "no program $c" >&2; return 1; }
    package_of "$(realpath -e "$path")" || return 1
  done | sort -u
}

# What each kind of library is, on what terms, and which Debian source
# package holds its upstream source (a cross or mingw package is built from
# its own source package, which names the upstream one in Built-Using).
_library_kind() {  # package without :arch
  case $1 in
    libc6-dev | libc6-dev-*-cross) echo glibc ;;
    libstdc++-*-dev | libstdc++-*-dev-*-cross | g++-mingw-w64-*) echo libstdc++ ;;
    libgcc-*-dev | libgcc-*-dev-*-cross | gcc-mingw-w64-*) echo libgcc ;;
    mingw-w64-*-dev) echo mingw-w64 ;;
    emscripten) echo emscripten ;;
    *) return 1 ;;
  esac
}
_library_kinds=(glibc libstdc++ libgcc mingw-w64 emscripten)

_library_title() {
  case $1 in
    glibc) echo "glibc, the GNU C Library: the C library and the program's start-up" ;;
    libstdc++) echo "libstdc++, the GNU C++ Library, from GCC" ;;
    libgcc) echo "libgcc, GCC's low-level run-time library, and GCC's start files" ;;
    mingw-w64) echo "mingw-w64: the C run-time start-up and library, winpthreads and the import libraries of Windows' DLLs" ;;
    emscripten) echo "emscripten's system libraries: musl (the C library), libc++ and libc++abi (the C++ library), compiler-rt, emmalloc; and its JavaScript run-time" ;;
  esac
}

_library_upstream() {  # the upstream source package's name, as a regular expression
  case $1 in
    glibc) echo '^glibc$' ;;
    libstdc++ | libgcc) echo '^gcc-[0-9]+$' ;;
    mingw-w64) echo '^mingw-w64$' ;;
    emscripten) echo '^emscripten$' ;;
  esac
}

_library_short_licence() {
  case $1 in
    glibc) echo "LGPL-2.1+" ;;
    libstdc++ | libgcc) echo "GPL-3+ with the GCC Runtime Library Exception 3.1" ;;
    mingw-w64) echo "ZPL-2.1, Expat, public domain and other permissive terms" ;;
    emscripten) echo "Expat or NCSA, and Apache-2.0 with the LLVM exception" ;;
  esac
}

_library_licence_texts() {  # the licences whose full text the notice carries
  case $1 in
    glibc) echo LGPL-2.1 ;;
    libstdc++ | libgcc) echo GPL-3 ;;
    emscripten) echo Apache-2.0 ;;
  esac
}

_library_terms() {
  case $1 in
    glibc) cat <<'EOF'
Licence: the GNU Lesser General Public License, version 2.1 or (at your
option) any later version (LGPL-2.1-or-later). Some of its files are under
permissive licences (BSD, ISC and the like) that ask for their notices to
go with the program: Debian's copyright file for the package, below, holds
them all, and the LGPL's full text follows it.
Relinking: the program is linked statically with glibc, and the LGPL lets
you relink it with a changed glibc. All of quorva8-fix's own source is
under the MIT licence, in the release's source archive beside its downloads
(quorva8-fix-VERSION-source.tar.gz: the commit that BUILDINFO names): build
it with a toolchain that holds your glibc and the result is the same
program over your library.
EOF
      ;;
    libstdc++ | libgcc) cat <<'EOF'
Licence: the GNU General Public License, version 3 or (at your option) any
later version, with the GCC Runtime Library Exception, version 3.1
(GPL-3.0-or-later WITH GCC-exception-3.1). The exception lets a program
that GCC compiled carry these parts on the program's own terms; the text
of the exception is in Debian's copyright file below, the GPL's after it.
EOF
      ;;
    mingw-w64) cat <<'EOF'
Licence: mostly the Zope Public License 2.1 (ZPL-2.1); winpthreads under
the MIT (Expat) licence; some files in the public domain; a few under
other permissive terms. Those that ask for their notices to go with the
program (the ZPL among them) are in Debian's copyright file below, which
names the terms of every file.
EOF
      ;;
    emscripten) cat <<'EOF'
Licence: emscripten's own code (emmalloc and the JavaScript run-time among
it) under the MIT (Expat) licence or the University of Illinois/NCSA
licence, as one chooses; musl under the MIT licence; libc++, libc++abi
and compiler-rt under the Apache License 2.0 with the LLVM exceptions.
Debian's copyright file below names the terms of every file; the Apache
License's full text follows it.
EOF
      ;;
  esac
}

# Per line: package (as dpkg names it), its kind, then the files' names.
_linked_packages() {  # file...
  local f p kind
  for f in "$@"; do
    p=$(package_of "$f") || return 1
    kind=$(_library_kind "${p%%:*}") ||
      { echo "no notice is known for $p, which gives the program $f: add one to scripts/lib/release.sh" >&2; return 1; }
    printf '%s %s %s\n' "$kind" "$p" "${f##*/}"
  done | sort -k1,1 -k2,2 -k3,3 | awk '
    { key = $1 " " $2 }
    key != last { if (last != "") print line; line = $2 " " $1 " " $3; last = key; next }
    { line = line " " $3 }
    END { if (last != "") print line }'
}

_snapshot_url() {  # source package, version
  local v=${2//+/%2B}
  v=${v//:/%3A}
  printf 'https://snapshot.debian.org/package/%s/%s/\n' "$1" "$v"
}

# The upstream source of a package: "source version", from its own source
# package or else from its Built-Using.
_upstream_source() {  # package, kind
  local pattern src srcver entry name
  pattern=$(_library_upstream "$2")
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

# The third-party notice of one program: each library the link put into
# it, with the Debian package and source package it came from and its
# licence; then those packages' copyright files and the licences' texts.
# FILE...: the system files the program holds (linked_files); none for a
# program that holds no library. LICENCE: the name of the licence file in
# the download beside it.
third_party_notices() {  # version, program, licence file, file...
  local version=$1 program=$2 licence=$3
  shift 3
  local lines
  lines=$(_linked_packages "$@") || return 1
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
  fmt -w 76 <<EOF
quorva8-fix's own code is under the MIT licence ($licence). The program,
$program, also holds code of the libraries below, linked into it when it
was built. Each is named with the Debian package it came from, its
licence and where to get its source; the Debian copyright files of those
packages and the full texts of their licences follow.
EOF
  local kind p k files version_of arch upstream src srcver own ownver n=0
  local copyrights=() texts=()
  for kind in "${_library_kinds[@]}"; do
    while read -r p k files; do
      [ "$k" = "$kind" ] || continue
      n=$((n + 1))
      version_of=$(dpkg-query -W -f='${Version}' "$p")
      arch=$(dpkg-query -W -f='${Architecture}' "$p")
      upstream=$(_upstream_source "$p" "$kind") || return 1
      read -r src srcver <<<"$upstream"
      own=$(dpkg-query -W -f='${source:Package}' "$p")
      ownver=$(dpkg-query -W -f='${source:Version}' "$p")
      printf '\n'
      _rule '-'
      _say '%d. %s\n' "$n" "$(_library_title "$kind")"
      _rule '-'
      _say 'In %s: %s\n' "$program" "${files// /, }"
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
      _library_terms "$kind" | sed "s/quorva8-fix-VERSION-source/quorva8-fix-$version-source/"
      copyrights+=("${p%%:*}")
      local t
      for t in $(_library_licence_texts "$kind"); do
        [[ " ${texts[*]} " == *" $t "* ]] || texts+=("$t")
      done
    done <<<"$lines"
  done

  # Each copyright file once, under the names of every package that has it.
  local i j names file
  local -A done_file=()
  for ((i = 0; i < ${#copyrights[@]}; i++)); do
    file=$(realpath -e "/usr/share/doc/${copyrights[i]}/copyright") || return 1
    [ -z "${done_file[$file]:-}" ] || continue
    done_file[$file]=1
    names=${copyrights[i]}
    for ((j = i + 1; j < ${#copyrights[@]}; j++)); do
      [ "$(realpath -e "/usr/share/doc/${copyrights[j]}/copyright")" != "$file" ] || names+=" and ${copyrights[j]}"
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
    case $t in
      LGPL-2.1) printf 'The GNU Lesser General Public License, version 2.1\n' ;;
      GPL-3) printf 'The GNU General Public License, version 3\n' ;;
      Apache-2.0) printf 'The Apache License, version 2.0\n' ;;
    esac
    _rule '='
    cat "/usr/share/common-licenses/$t" || return 1
  done
}

# One line a library the program holds, for the Comment of the .deb's
# copyright file: "  name (licence): package version, from source version".
linked_summary() {  # file...
  local lines p kind files upstream
  lines=$(_linked_packages "$@") || return 1
  [ -n "$lines" ] || return 0
  while read -r p kind files; do
    upstream=$(_upstream_source "$p" "$kind") || return 1
    printf '%s (%s): %s %s, from %s\n' "$kind" "$(_library_short_licence "$kind")" \
      "${p%%:*}" "$(dpkg-query -W -f='${Version}' "$p")" "$upstream"
  done <<<"$lines"
}

# Built-Using: the source packages of what is linked in, as the archive
# keeps them.
built_using() {  # file...
  local f p
  for f in "$@"; do
    p=$(package_of "$f") || return 1
    dpkg-query -W -f='${source:Package} (= ${source:Version})\n' "$p"
  done | sort -u | paste -sd, | sed 's/,/, /g'
}

# The body of CHANGELOG.md's section for VERSION, which must be the first:
# a release says what is new in it.
changes_section() {  # version
  local first
  first=$(sed -n '/^## /{s/^## //p;q}' CHANGELOG.md)
  if [ "$first" != "$1" ]; then
    echo "CHANGELOG.md's newest section is \"$first\", not $1: say what $1 changes" >&2
    return 1
  fi
  awk -v v="$1" '
    /^## / { on = ($0 == "## " v); next }
    on' CHANGELOG.md | sed -e '/./,$!d' | sed -e ':a' -e '/^\n*$/{$d;N;ba' -e '}'
}
