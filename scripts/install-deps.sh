#!/usr/bin/env bash
# Installs the Debian packages the build, the demo and the tests need.
# Idempotent: packages already present are not touched, apt runs only when
# something is missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ ccache pkg-config
  qtbase5-dev libqt5sql5-sqlite libqt5serialport5-dev libqt5websockets5-dev
  libqt5svg5
  # lrelease builds the English translation file; lupdate refreshes its source.
  qttools5-dev-tools qttools5-dev
  libopencv-dev
  # OpenCV's worker threads (TBB's) end with the program's ordered stop.
  libtbb-dev
  libgoogle-glog-dev libqcustomplot-dev libqrencode-dev libjsoncpp-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libmodbus-dev
  # GenICam cameras; aravis-0.8.pc needs the -dev packages of its private
  # dependencies, which libaravis-dev does not pull in.
  libaravis-dev aravis-tools libusb-1.0-0-dev libxml2-dev zlib1g-dev
  xvfb xauth fonts-wqy-zenhei
  # import: a picture of a headless demo's screen (README, The demo).
  imagemagick
  # zbarimg: the network page's test reads its QR code back.
  zbar-tools
  # The fuzz targets: clang with libFuzzer's runtime (tests/fuzz).
  clang libclang-rt-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
