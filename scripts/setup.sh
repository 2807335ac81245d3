#!/usr/bin/env bash
# Installs the build and test dependencies (Debian packages) that are missing:
# CMake, Ninja, g++, clang with its sanitizer and libFuzzer runtimes
# (libclang-rt-dev, for scripts/harden.sh), GoogleTest, Google Benchmark and
# binutils (objdump, for the machine-code audit of test_binary).
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-dev libgtest-dev libbenchmark-dev binutils)
need=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
[ ${#need[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null; then
  # sudo resets the environment: the variable goes through env, after sudo.
  as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
else
  echo "setup.sh: missing packages: ${need[*]}" >&2
  echo "setup.sh: installing them needs root, and sudo is not installed. As root, run:" >&2
  echo "  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y ${need[*]}" >&2
  exit 1
fi
echo "setup.sh: installing ${need[*]}"
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q "${need[@]}"
