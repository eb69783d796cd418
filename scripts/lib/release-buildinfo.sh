# shellcheck shell=bash
# Sourced by scripts/release, BUILDINFO: what made each download, as
# reproducible-builds.org's .buildinfo says it: the Debian package and
# version of every compiler, linker, library and tool. What each build used
# is what CMake's file API answered in its build directory
# (scripts/lib/file-api.cmake): its compilers and its cache.
#
#   buildinfo_section FIELD PACKAGE...      a field of versioned packages
#   build_tools_packages                    the release's own tools, and the libraries dpkg-deb loads
#   buildinfo_paragraph DIR STRIPPED LINES TOOLCHAIN FILE...
#                                           the paragraph of the downloads FILE... built in DIR
#
# Needs package_of, versioned and packages_of_commands (scripts/lib/release.sh).

buildinfo_section() {  # field, then packages (as dpkg names them)
  printf '%s:\n' "$1"
  shift
  [ $# -eq 0 ] || versioned "$@" | sort -u | sed 's/^/ /'
}

_package_of_command() {  # command or path
  package_of "$(realpath -e "$(command -v "$1")")"
}

# The packages of the shared libraries a program loads (dpkg-deb's
# compressors, which decide the bytes of a package).
_library_packages() {  # program
  local lib
  for lib in $(ldd "$(command -v "$1")" | sed -n 's/.*=> \(\/[^ ]*\) .*/\1/p'); do
    package_of "$(realpath -e "$lib")"
  done | sort -u
}

# The tools of the release itself, and the libraries of the one whose bytes
# depend on them.
build_tools_packages() {
  packages_of_commands bash cmake make tar gzip zip dpkg-deb sed awk find sort install touch \
    sha256sum md5sum git
  _library_packages dpkg-deb
}

# The compiler of each language a build used, the programs the compiler
# runs (emscripten's clang, wasm-ld, binaryen's optimiser and node; g++'s
# cc1plus and as, and collect2 and ld where it links), the linker of a
# toolchain that links with ld itself (DOS), and the strip of a program
# that is stripped.
_compiler_packages() {  # build directory, stripped (yes or empty)
  local answer kind key value tool ld='' strip=''
  answer=$(cmake -P scripts/lib/file-api.cmake "$1" QUORVA8_DOS_LD CMAKE_STRIP) || return 1
  while read -r kind key value; do
    [ "$kind" = cache ] || continue
    case $key in
      QUORVA8_DOS_LD) ld=$value ;;
      CMAKE_STRIP) strip=$value ;;
    esac
  done <<<"$answer"
  {
    while read -r kind key value; do
      [ "$kind" = compiler ] || continue
      _package_of_command "$value"
      [ "$key" = CXX ] || continue
      if [ "${value##*/}" = em++ ]; then
        local llvm binaryen node
        llvm=$(em-config LLVM_ROOT)
        binaryen=$(em-config BINARYEN_ROOT)
        node=$(em-config NODE_JS | sed "s/^\[*'*//; s/'*\]*$//")
        _package_of_command "$llvm/clang++"
        _package_of_command "$llvm/wasm-ld"
        _package_of_command "$binaryen/bin/wasm-opt"
        _package_of_command "$node"
        continue
      fi
      for tool in cc1plus as ${ld:-collect2 ld}; do
        _package_of_command "$("$value" -print-prog-name="$tool")"
      done
    done <<<"$answer"
    [ -z "$ld" ] || _package_of_command "$ld"
    [ -z "$2" ] || _package_of_command "$strip"
  } | sort -u
}

# One download's paragraph: its files, the toolchain its preset installs
# for it (the packages of its "toolchain"), what of them compiled and
# linked it, the packages of the libraries it holds (and the npm packages
# it bundles).
buildinfo_paragraph() {  # build directory, stripped (yes or empty), library lines, toolchain packages, download names...
  local dir=$1 stripped=$2 lines=$3 toolchain=$4 compiler libraries npm p rest
  shift 4
  compiler=$(_compiler_packages "$dir" "$stripped") || return 1
  libraries=$(while read -r p rest; do
    [ -z "$p" ] || [[ $p == npm:* ]] || printf '%s\n' "$p"
  done <<<"$lines" | sort -u)
  npm=$(while read -r p rest; do
    [[ $p != npm:* ]] || printf '%s\n' "${p#npm:}"
  done <<<"$lines" | sort -u)
  printf '\nFiles:\n'
  printf ' %s\n' "$@"
  # shellcheck disable=SC2086 # package names have no blanks
  buildinfo_section Toolchain $toolchain
  # shellcheck disable=SC2086
  buildinfo_section Compiler $compiler
  # shellcheck disable=SC2086
  buildinfo_section Linked $libraries
  if [ -n "$npm" ]; then
    printf 'Bundled:\n'
    # shellcheck disable=SC2086 # one package a line
    printf ' %s (npm)\n' $npm
  fi
}
