# Shared by the set-up scripts: install the Debian packages that are missing,
# then configure and build the project in build/.
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KVX_BUILD_DIR:-$top/build}"

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev googletest libbenchmark-dev
  qt6-base-dev libqt6svg6 qt6-svg-dev libsodium-dev libfftw3-dev nlohmann-json3-dev fonts-dejavu-core
  poppler-utils desktop-file-utils
  lintian appstream bash-completion zsh
  ser2net xvfb openbox
)

install_missing_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_project() {
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$build" --parallel "$(nproc)"
}
