#!/usr/bin/env bash
# The hostile-input checks of CI, after the plain build and tests:
#   1. the unit tests built with AddressSanitizer + UndefinedBehaviorSanitizer
#      (g++, build-asan/, no window: Qt is not built with the sanitizers);
#   2. every file of the shared corpus read and turned into a unit under
#      valgrind's memcheck, which also sees reads of uninitialised memory;
#      any error or leak fails;
#   3. the generator and the cell dump, which format on several threads,
#      built with ThreadSanitizer (build-tsan/): their tests, the output
#      written while reading, and the unit and cell dump of every corpus file;
#   4. each fuzz target for a bounded time on its corpus (scripts/fuzz.sh).
# Usage: scripts/ci_sanitize.sh [asan] [valgrind] [tsan] [fuzz]   (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."

STEPS=("$@")
((${#STEPS[@]})) || STEPS=(asan valgrind tsan fuzz)
CORPUS="${TABULON_CORPUS_DIR:-$(pwd)/../shared/corpus}"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

for step in "${STEPS[@]}"; do
  case $step in
    asan)
      echo "== unit tests under AddressSanitizer + UndefinedBehaviorSanitizer" >&2
      # Warnings are errors in the plain build; g++ 12's stringop checks give
      # false alarms on sanitizer-instrumented code (a vector resize in
      # XLSReaderTest), so here they stay warnings.
      TABULON_BUILD_DIR=build-asan bash scripts/build.sh -DTABULON_WERROR=OFF \
        -DTABULON_SANITIZE="address;undefined" -DTABULON_GUI=OFF -DTABULON_BENCH=OFF
      ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
      ;;
    tsan)
      echo "== the generator's and the cell dump's parallel parts under ThreadSanitizer" >&2
      # Only the code that runs on several threads: the generator and dump
      # tests (one of them compares every cut of a large workbook) and the
      # unit of every corpus file.
      cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABULON_SANITIZE=thread \
        -DTABULON_GUI=OFF -DTABULON_BENCH=OFF -DTABULON_WERROR=OFF \
        $(command -v ccache >/dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache) >/dev/null
      cmake --build build-tsan --target test_codegen test_cli fuzz_early_write tabulon -j"$(nproc)"
      TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/test_codegen
      # The output written while the workbook is read, also for the crafted
      # inputs of the whole-reader fuzz targets.
      TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/test_cli --gtest_filter='EarlyWrite*'
      TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/fuzz/fuzz_early_write tests/fuzz/corpus/fuzz_early_write \
        tests/fuzz/corpus/fuzz_unit tests/fuzz/corpus/fuzz_reader
      if [ -d "$CORPUS" ]; then
        find "$CORPUS" -type f ! -name '*.md' ! -name '*.tsv' -print0 | sort -z |
          while IFS= read -r -d '' f; do
            # A file the reader refuses is no failure here; a race is. Both
            # go to the null device, so both are written while reading.
            for cmd in "" --dump-cells; do
              TSAN_OPTIONS="halt_on_error=1 exitcode=66" build-tsan/src/cli/tabulon $cmd "$f" -o /dev/null 2>/dev/null ||
                { rc=$?; if [ $rc = 66 ]; then echo "ThreadSanitizer: $f $cmd" >&2; exit 1; fi; }
            done
          done
      fi
      ;;
    valgrind)
      echo "== corpus walk under valgrind memcheck" >&2
      [ -x build/tests/fuzz/fuzz_unit ] || bash scripts/build.sh
      if [ ! -d "$CORPUS" ]; then
        echo "no corpus at $CORPUS; skipped" >&2
        continue
      fi
      # The replay program reads each file from an exactly sized block and
      # writes its unit; the committed whole-file fuzz corpora and past
      # findings ride along. The other targets replay their own corpora.
      memcheck=(valgrind --quiet --error-exitcode=99 --suppressions=tests/fuzz/valgrind.supp
        --leak-check=full --show-leak-kinds=definite,indirect
        --errors-for-leak-kinds=definite,indirect --track-origins=yes)
      "${memcheck[@]}" build/tests/fuzz/fuzz_unit "$CORPUS" tests/fuzz/corpus/fuzz_unit tests/fuzz/corpus/fuzz_reader \
        tests/fuzz/corpus/fuzz_biff_stream tests/fuzz/corpus/fuzz_compound_file
      for t in fuzz_compound_file fuzz_sst fuzz_formula_decode fuzz_shared_formula fuzz_text fuzz_mask \
        fuzz_escher fuzz_dv fuzz_filepass fuzz_formula_encode; do
        "${memcheck[@]}" "build/tests/fuzz/$t" "tests/fuzz/corpus/$t"
      done
      ;;
    fuzz)
      echo "== fuzz targets, ${TABULON_FUZZ_SECONDS:-60} s each" >&2
      bash scripts/fuzz.sh -t "${TABULON_FUZZ_SECONDS:-60}"
      ;;
    *)
      echo "unknown step $step" >&2
      exit 2
      ;;
  esac
done
