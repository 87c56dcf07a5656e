#!/usr/bin/env bash
# Source coverage of the committed fuzz corpora: builds the replay programs
# with clang's source-based coverage into build-cov/, replays each target's
# corpus (the whole-file targets also the shared corpus) and prints the
# per-file line and branch coverage of the core.
#   scripts/fuzz_coverage.sh            report on stdout
#   scripts/fuzz_coverage.sh --html     also build-cov/coverage/index.html
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=build-cov
CORPUS="${TABULON_CORPUS_DIR:-$(pwd)/../shared/corpus}"
PROFDATA=$(command -v llvm-profdata || ls /usr/bin/llvm-profdata-* | head -1)
COV=$(command -v llvm-cov || ls /usr/bin/llvm-cov-* | head -1)

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" \
  -DTABULON_GUI=OFF -DTABULON_BENCH=OFF >/dev/null
TARGETS=()
for f in tests/fuzz/fuzz_*.cpp; do TARGETS+=("$(basename "$f" .cpp)"); done
cmake --build "$BUILD" -j"$(nproc)" --target "${TARGETS[@]}" >&2

rm -rf "$BUILD/profiles" && mkdir -p "$BUILD/profiles"
OBJECTS=()
for t in "${TARGETS[@]}"; do
  inputs=("tests/fuzz/corpus/$t")
  case $t in fuzz_reader | fuzz_unit | fuzz_compound_file) [ -d "$CORPUS" ] && inputs+=("$CORPUS") ;; esac
  LLVM_PROFILE_FILE="$BUILD/profiles/$t.profraw" "$BUILD/tests/fuzz/$t" "${inputs[@]}" >/dev/null
  OBJECTS+=(-object "$BUILD/tests/fuzz/$t")
done
"$PROFDATA" merge -sparse "$BUILD"/profiles/*.profraw -o "$BUILD/profiles/all.profdata"
args=(-instr-profile="$BUILD/profiles/all.profdata" "${OBJECTS[@]:1}" src/model src/biff src/formula src/codegen)
"$COV" report "${args[@]}"
if [ "${1:-}" = "--html" ]; then
  "$COV" show -format=html -output-dir="$BUILD/coverage" "${args[@]}"
  echo "build-cov/coverage/index.html" >&2
fi
