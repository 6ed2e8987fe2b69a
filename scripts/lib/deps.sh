# Installs the Debian packages the project needs, when any is missing.
# Sourced by scripts/run and scripts/test.

ATLAS_PACKAGES=(
  build-essential cmake pkg-config dpkg-dev file
  libsdl2-dev libpng-dev zlib1g-dev libgl-dev libgl1-mesa-dri libfreetype-dev fonts-dejavu-core
  libstb-dev nlohmann-json3-dev libharfbuzz-dev
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth
  doxygen
)

install_missing_packages() {
  local missing=()
  local package
  for package in "${ATLAS_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

# Configures $1 with the remaining arguments passed to cmake.
configure_into() {
  local dir="$1"
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

# Configures and builds everything into $1 with the remaining arguments passed to cmake.
build_into() {
  configure_into "$@"
  cmake --build "$1" -j "$(nproc)"
}
