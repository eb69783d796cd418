# shellcheck shell=bash
# Sourced by scripts/release, the packing: each download's tree, with its
# program, read-me, licence, notice and changes, in a .tar.gz and a .deb
# (Linux) or a .zip (the others). Every entry is dated at the commit, with
# fixed owners and modes, in sorted order.
#
#   pack_download PRESET LINES MAN_PAGE     one download (release_downloads), packed as its data says
#   download_files PRESET                   the files of dist/ it makes
#   release_texts TREE STYLE PROGRAM LINES  the licence, the notice and the changes in TREE
#   pack_linux SYSTEM DEB_ARCH WORDS PROGRAM MAN_PAGE LINES
#                                           the .tar.gz and the .deb of a Linux program
#   pack_zip SYSTEM STYLE README TREE PROGRAM LINES
#                                           the .zip of TREE
#
# LINES: the libraries the program holds (scripts/lib/release-notices.sh).
# Uses the release's name, version, build, dist, maintainer, changes and
# SOURCE_DATE_EPOCH, and download from scripts/lib/release-build.sh.

# Every entry of a tree dated at the commit, so that no archive holds the
# time it was made, and every directory 0755 whatever the directory the tree
# was made in hands down: below a set-group-ID directory, new directories are
# set-group-ID too, which the archives would keep and dpkg-deb refuses (a
# numeric mode clears that bit only with the leading 00).
stamp() {
  find "$@" -type d -exec chmod 00755 {} +
  find "$@" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# Installed-Size in KiB, counted as dpkg-gencontrol counts it, from the files
# alone: each regular file or symbolic link its size rounded up to a KiB (a
# file with hard links once), every other entry 1. du counted directories at
# the size the file system gives them (4 KiB each on ext4, a few bytes on
# tmpfs), so the package changed with the file system it was made on.
installed_size() {  # package root; its DEBIAN/ is not installed, not counted
  find "$1" -path "$1/DEBIAN" -prune -o -printf '%y %s %n %D:%i\n' |
    awk '$1 == "f" || $1 == "l" { if ($3 == 1 || !seen[$4]++) kib += int(($2 + 1023) / 1024); next }
         { kib += 1 }
         END { print kib }'
}

# Text for a download: as it is, or in CR LF for a zip.
line_ends() {  # lf or crlf; standard input to standard output
  if [ "$1" = crlf ]; then sed 's/$/\r/'; else cat; fi
}

# The names of a download's texts, as its users name files:
#   plain: README  LICENSE      THIRD-PARTY-NOTICES      CHANGES      (LF: Linux)
#   txt:   README.txt  LICENSE.txt  THIRD-PARTY-NOTICES.txt  CHANGES.txt  (CR LF: Windows, the web)
#   dos:   README.TXT  LICENSE.TXT  NOTICES.TXT              CHANGES.TXT  (CR LF, 8.3 names)
# into the caller's readme_name, licence, notice, changes_file and ends.
text_names() {  # style
  case $1 in
    plain) readme_name=README licence=LICENSE notice=THIRD-PARTY-NOTICES changes_file=CHANGES ends=lf ;;
    txt) readme_name=README.txt licence=LICENSE.txt notice=THIRD-PARTY-NOTICES.txt changes_file=CHANGES.txt ends=crlf ;;
    dos) readme_name=README.TXT licence=LICENSE.TXT notice=NOTICES.TXT changes_file=CHANGES.TXT ends=crlf ;;
    *) echo "no style of texts $1" >&2; return 1 ;;
  esac
}

# The texts every download holds beside its program and read-me: the
# licence, the third-party notice of what the program holds, and this
# version's changes.
release_texts() {  # tree, style, program's name, library lines
  local tree=$1 program=$3 lines=$4 readme_name licence notice changes_file ends
  text_names "$2"
  line_ends "$ends" <LICENSE >"$tree/$licence"
  third_party_notices "$version" "$program" "$licence" "$lines" | line_ends "$ends" >"$tree/$notice"
  line_ends "$ends" <"$build/CHANGES" >"$tree/$changes_file"
  chmod 0644 "$tree/$licence" "$tree/$notice" "$tree/$changes_file"
}

# Linux: the program, its man page and the texts in a .tar.gz, and the
# same in a .deb where Debian puts them.
pack_linux() {  # system, Debian architecture, the architecture in words, stripped program, man page, library lines
  local system=$1 deb_arch=$2 words=$3 program=$4 man_page=$5 lines=$6
  local base="$name-$version-$system" tree root doc
  tree="$build/tar-$system/$base"
  mkdir -p "$tree"
  install -m 0755 "$program" "$tree/$name"
  install -m 0644 "$man_page" "$tree/$name.1"
  fill packaging/README.linux.txt VERSION "$version" ARCH "$words" DIR "$base" >"$tree/README"
  chmod 0644 "$tree/README"
  release_texts "$tree" plain "$name" "$lines"
  stamp "$build/tar-$system"
  tar -C "$build/tar-$system" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
    --numeric-owner --format=gnu -cf - "$base" | gzip -9n >"$dist/$base.tar.gz"

  root="$build/deb-$system"
  doc="$root/usr/share/doc/$name"
  mkdir -p "$root/DEBIAN" "$root/usr/bin" "$root/usr/share/man/man1" "$doc"
  install -m 0755 "$program" "$root/usr/bin/$name"
  gzip -9n <"$man_page" >"$root/usr/share/man/man1/$name.1.gz"
  install -m 0644 "$tree/README" "$doc/README"
  # The copyright file's licence is LICENSE's, as a field's text wants it.
  local holder licence_text summary
  holder=$(sed -n 's/^Copyright (c) //p' LICENSE)
  licence_text=$(sed -n '/^Permission/,$p' LICENSE | sed -e 's/^$/./' -e 's/^/ /')
  summary=$(linked_summary "$lines" | sed 's/^/ /')
  fill packaging/copyright LINKED "$summary" COPYRIGHT "$holder" \
    LICENSE_TEXT "$licence_text" >"$doc/copyright"
  # Compressed, as Debian compresses a document of more than 4 KiB.
  gzip -9n <"$tree/THIRD-PARTY-NOTICES" >"$doc/THIRD-PARTY-NOTICES.gz"
  # Of the two overrides, the one for the kind of program this is: a static
  # PIE is an ELF shared object, a plain static program an executable.
  mkdir -p "$root/usr/share/lintian/overrides"
  local elf_type not_this
  elf_type=$(readelf -h "$program" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')
  if [ "$elf_type" = DYN ]; then
    not_this=statically-linked-binary
  else
    not_this=shared-library-lacks-prerequisites
  fi
  awk -v tag="$name: $not_this " '
    /^#/ { comment = comment $0 "\n"; next }
    index($0, tag) != 1 { printf "%s%s\n", comment, $0 }
    { comment = "" }' packaging/lintian-overrides >"$root/usr/share/lintian/overrides/$name"
  chmod 0644 "$root/usr/share/lintian/overrides/$name"
  # A native package: its changelog is changelog.gz, this version's entry
  # made from CHANGELOG.md's section.
  {
    printf '%s (%s) unstable; urgency=medium\n\n' "$name" "$version"
    printf '%s\n' "$changes" | sed -e 's/^- /  * /' -e 's/^  \([^ *]\)/    \1/'
    printf '\n -- %s  %s\n' "$maintainer" "$(date -u -R -d "@$SOURCE_DATE_EPOCH")"
  } | gzip -9n >"$doc/changelog.gz"
  chmod 0644 "$root/usr/share/man/man1/$name.1.gz" "$doc/changelog.gz" "$doc/copyright" \
    "$doc/THIRD-PARTY-NOTICES.gz"
  local using size
  using=$(built_using "$lines")
  size=$(installed_size "$root")
  fill packaging/control.in VERSION "$version" ARCH "$deb_arch" SIZE "$size" \
    MAINTAINER "$maintainer" BUILT_USING "$using" >"$root/DEBIAN/control"
  (cd "$root" && find usr -type f | sort | xargs md5sum) >"$root/DEBIAN/md5sums"
  chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
  stamp "$root"
  dpkg-deb --root-owner-group -Zxz --build "$root" "$dist/${name}_${version}_$deb_arch.deb" >/dev/null
}

# A .zip the way Windows and DOS users expect: its files at the top, with
# the read-me and the texts in CR LF, every entry dated at the commit, no
# extra fields. TREE holds the program already, 0755, or the page's files.
pack_zip() {  # system, style, read-me template, tree, program's name, library lines
  local system=$1 style=$2 template=$3 tree=$4 program=$5 lines=$6
  local readme_name licence notice changes_file ends
  text_names "$style"
  fill "$template" VERSION "$version" | line_ends "$ends" >"$tree/$readme_name"
  chmod 0644 "$tree/$readme_name"  # not what a default ACL would make it
  release_texts "$tree" "$style" "$program" "$lines"
  stamp "$tree"
  (cd "$tree" && find . -type f -printf '%P\n' | sort | zip -X -9 -q -@ "$OLDPWD/$dist/$name-$version-$system.zip")
}

# The files of dist/ a download makes.
download_files() {  # preset
  local system pack debianArchitecture
  download "$1" system pack debianArchitecture
  case $pack in
    linux) printf '%s\n' "$name-$version-$system.tar.gz" "${name}_${version}_$debianArchitecture.deb" ;;
    *) printf '%s\n' "$name-$version-$system.zip" ;;
  esac
}

# The program as linked, or stripped as Debian strips (no symbols, no
# compiler notes) with the strip of its build's own toolchain.
_program_as_shipped() {  # build directory, program, to, stripped (yes or empty)
  if [ -n "$4" ]; then
    local tool
    tool=$(cmake -P scripts/lib/file-api.cmake "$1" CMAKE_STRIP | sed -n 's/^cache CMAKE_STRIP //p')
    "$tool" --strip-all --remove-section=.comment -o "$3" "$1/$2"
  else
    cp "$1/$2" "$3"
  fi
}

# One download from its build in build/PRESET: a Linux program's .tar.gz and
# .deb, or a .zip of the program or of the files of a directory.
pack_download() {  # preset, library lines, man page
  local preset=$1 lines=$2 man_page=$3 dir out tree
  local system pack program files strip texts readme debianArchitecture words
  download "$preset" system pack program files strip texts readme debianArchitecture words
  dir=$build/$preset
  case $pack in
    linux)
      # Beside the builds, for the tests under qemu-user too.
      out="$build/$name-${system#linux-}"
      _program_as_shipped "$dir" "$program" "$out" "$strip"
      pack_linux "$system" "$debianArchitecture" "$words" "$out" "$man_page" "$lines"
      ;;
    zip)
      tree="$build/zip-$system"
      mkdir -p "$tree"
      if [ -n "$files" ]; then
        # Every file of the directory, in its folders.
        cp -R "$dir/$files/." "$tree/"
        find "$tree" -type f -exec chmod 0644 {} +
      else
        _program_as_shipped "$dir" "$program" "$tree/${program##*/}" "$strip"
        # Marked as a program, so that an unzip that keeps modes makes one
        # that runs; Windows and DOS take no mode from a .zip.
        chmod 0755 "$tree/${program##*/}"
      fi
      pack_zip "$system" "$texts" "packaging/$readme" "$tree" "${program##*/}" "$lines"
      ;;
    *) echo "CMakePresets.json: $preset: no way to pack \"$pack\"" >&2; return 1 ;;
  esac
}
