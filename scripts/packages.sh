# Debian packages for the build and tests: installs what is missing when running as root,
# otherwise remembers it so that the tests needing it can be skipped with a message.
declare -A _missing_by_group=()
# Exported, so that the scripts test.sh runs share its one apt-get update.
_apt_updated=${KELVORAN_APT_UPDATED:-0}
_skipped=()

# The Debian packages each part of the build and tests needs.
declare -A PACKAGE_GROUPS=(
  [core]="cmake g++ make binutils python3 libgtest-dev libutf8proc-dev libcli11-dev"
  [bench]="libbenchmark-dev libsqlite3-dev"
  # libclang-rt-dev: the runtime of the clang version that Debian's clang depends on.
  [fuzz]="clang libclang-rt-dev llvm"
  [packaging]="pkg-config dpkg-dev file man-db build-essential debhelper dh-python lintian autopkgtest"
  [windows]="mingw-w64 mingw-w64-tools wine wine32:i386"
  # node and npm come with the machine, not from Debian: Debian's npm would conflict with them.
  # nginx: the example deployment configuration (web/nginx.conf) is tested with it.
  [web]="emscripten chromium nginx"
)

_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# require_packages GROUP PACKAGE...
require_packages() {
  local group=$1; shift
  local missing=()
  for package in "$@"; do _installed "$package" || missing+=("$package"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    if [ $_apt_updated -eq 0 ]; then
      apt-get update -qq
      _apt_updated=1
      export KELVORAN_APT_UPDATED=1
    fi
    echo "installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
      echo "apt-get could not install all of: ${missing[*]}" >&2
    missing=()
    for package in "$@"; do _installed "$package" || missing+=("$package"); done
  fi
  [ ${#missing[@]} -gt 0 ] && _missing_by_group[$group]="${missing[*]}"
  return 0
}

# require_architecture ARCH: lets apt install ARCH's packages (PACKAGE:ARCH). Call it before the
# first require_packages, so that the one apt-get update reads ARCH's package lists too.
require_architecture() {
  local arch=$1
  [ "$(dpkg --print-architecture)" = "$arch" ] && return 0
  dpkg --print-foreign-architectures | grep -qx "$arch" && return 0
  if [ "$(id -u)" -eq 0 ]; then
    dpkg --add-architecture "$arch"
    _apt_updated=0  # lists read before now lack ARCH
    unset KELVORAN_APT_UPDATED
  fi
  return 0
}

# require_groups GROUP...: require_packages for each group, with one apt-get install for all of them.
require_groups() {
  local all=()
  for group in "$@"; do all+=(${PACKAGE_GROUPS[$group]}); done
  require_packages _all "${all[@]}"
  for group in "$@"; do require_packages "$group" ${PACKAGE_GROUPS[$group]}; done
}

# require_groups_or_skip GROUP WHAT: for a script that needs GROUP; without it, WHAT is skipped
# and the script ends here.
require_groups_or_skip() {
  require_groups "$1"
  if [ -n "$(missing_group "$1")" ]; then
    skip_group "$1" "$2"
    report_skips
    exit 0
  fi
}

missing_group() { echo "${_missing_by_group[$1]:-}"; }

# skip_group GROUP WHAT: say that WHAT is skipped for GROUP's missing packages
skip_group() {
  echo "SKIPPED $2: missing packages: $(missing_group "$1")" >&2
  _skipped+=("$2")
}

# skip_test WHAT WHY: say that WHAT is skipped for a reason other than a missing package
skip_test() {
  echo "SKIPPED $1: $2" >&2
  _skipped+=("$1")
}

report_skips() {
  if [ ${#_skipped[@]} -gt 0 ]; then
    echo "skipped: ${_skipped[*]}" >&2
    if [ "${KELVORAN_STRICT:-0}" = 1 ]; then exit 1; fi
  fi
}
