# shellcheck shell=bash
# Sourced by the scripts in scripts/: what they need from Debian's packages.
#
#   need_packages PKG...
#
# Installs those of PKG... that are not installed yet: apt-get update, then
# apt-get install without the packages they only recommend, so that a machine
# gets what is named and nothing else (anything a script needs is named).
# As root by itself, otherwise through sudo. Says in one line what it
# installs; apt's own output is shown only when it fails.

need_packages() {
  local missing=() p
  if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    echo "not a Debian system: install these yourself: $*" >&2
    return 1
  fi
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0

  # sudo resets the environment: the front end goes through env.
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "not root and no sudo: cannot install ${missing[*]}" >&2
      return 1
    fi
    as_root=(sudo)
  fi
  echo "installing: ${missing[*]}" >&2
  local log
  if ! log=$({ "${as_root[@]}" apt-get update &&
               "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
                 apt-get install -y --no-install-recommends "${missing[@]}"; } 2>&1); then
    printf '%s\n' "$log" >&2
    echo "could not install: ${missing[*]}" >&2
    return 1
  fi
}
