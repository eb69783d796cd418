# shellcheck shell=bash
# Sourced by scripts/release: what every job of the release needs: who signs
# the packages, templates, this version's changes, and the Debian packages
# of what was used, from this machine's dpkg, so that each answer is what
# was used, not what was meant.
#
#   release_maintainer                      the packages' "Name <address>"
#   fill TEMPLATE KEY VALUE...              the template with @KEY@ as VALUE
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
