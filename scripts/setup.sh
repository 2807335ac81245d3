#!/usr/bin/env bash
# Installs the build and test dependencies (Debian packages) that are missing.
set -euo pipefail
need=()
# libclang-rt-dev: clang's sanitizer and libFuzzer runtimes (scripts/harden.sh).
for p in cmake ninja-build g++ clang libclang-rt-dev libgtest-dev libbenchmark-dev binutils; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
