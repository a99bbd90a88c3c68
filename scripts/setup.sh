#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the demo use. Idempotent.
set -euo pipefail

packages=(
  # the build (clang: the fuzz targets)
  build-essential cmake ninja-build ccache pkg-config clang
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-dev zlib1g-dev libcurl4-openssl-dev
  libcpp-httplib-dev libssl-dev libbrotli-dev libsqlite3-dev libboost-dev
  liblua5.4-dev nlohmann-json3-dev qt6-base-dev libtiff-dev
  # the web pane and its XSL-made reports, deskew, spreadsheet export, the mail hand-off
  qt6-webengine-dev libxslt1-dev libleptonica-dev libxlsxwriter-dev xdg-utils
  # OCR: the engine and its English model; the command for the OCR benchmark's comparison
  libtesseract-dev tesseract-ocr-eng tesseract-ocr
  # the tests: xmllint, the SOAP peer, tiffinfo, a self-signed certificate, a comma-decimal
  # locale; the tool bars' SVG icons; a font for captions offscreen
  libxml2-utils libsoap-lite-perl libtiff-tools openssl locales libqt6svg6 fonts-dejavu-core
  # scanning (SANE and its test device; scanimage for the benchmark's comparison)
  libsane-dev sane-utils
  # printed output read back (pdftotext, pdftoppm)
  poppler-utils
  # the benchmarks' comparisons
  curl python3 libpugixml-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The number-format test runs under a German locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "generating the locale de_DE.UTF-8"
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
