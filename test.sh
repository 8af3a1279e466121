#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the thread tests
# under ThreadSanitizer, a release build and the Debian package (built with
# debhelper, checked with lintian, unpacked and run, installed into a
# throwaway dpkg root), the parsers' fuzz targets, the format check, and the
# whole suite (unit, UI under Xvfb, whole-program) under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -u
cd "$(dirname "$0")"
scripts/install-deps.sh --tests || exit 1
jobs=$(nproc)
status=0

echo "== ThreadSanitizer: display-free thread tests"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DTARNEL_TSAN=ON -DTARNEL_BENCH=OFF -DTARNEL_WERROR=ON >/dev/null &&
  cmake --build build-tsan -j"$jobs" --target thread_tests &&
  (cd build-tsan && TSAN_OPTIONS="halt_on_error=1" ctest -L thread -j"$jobs" --output-on-failure) || status=1

echo "== Release build, and the Debian package with lintian"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTARNEL_WERROR=ON >/dev/null &&
  cmake --build build -j"$jobs" &&
  scripts/check-package.sh build || status=1

echo "== Fuzz targets of the parsers: seed corpora, then 10 s each"
scripts/run-fuzz.sh || status=1

echo "== Format: clang-format on src/ and tests/"
scripts/check-format.sh || status=1

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test"
# Unit and thread tests run once: they wait for nothing outside the process,
# so a failure is a fault. A failing UI test gets a second run, since a
# desktop under load can be slower than a UI test's wait; the ones that
# needed it are named below, with why, so no flake goes unseen.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTARNEL_SANITIZE=ON -DTARNEL_BENCH=OFF -DTARNEL_WERROR=ON >/dev/null &&
  cmake --build build-asan -j"$jobs" || status=1
if [ -x build-asan/tarnel ]; then
  (cd build-asan && ctest -j"$jobs" --output-on-failure --timeout 300 -LE ui) || status=1
  (cd build-asan && ctest -j"$jobs" --output-on-failure --timeout 300 -L ui --repeat until-pass:2) ||
    status=1
  log=build-asan/Testing/Temporary/LastTest.log
  if [ -f "$log" ]; then
    awk '/^[0-9]+\/[0-9]+ Test: /{name=$3; n=0}
         /Failure$|ERROR: |SUMMARY: |Which is: /{if (n < 8) keep[n++]=$0}
         /^Test Failed/{print "needed a second run: " name; for (i = 0; i < n; i++) print "    " keep[i]}' "$log"
  fi
fi

exit $status
