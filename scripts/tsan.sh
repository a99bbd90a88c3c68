#!/usr/bin/env bash
# ThreadSanitizer run: builds the test programs of the code that runs threads with
# -fsanitize=thread and runs their tests. Two trees: build-tsan without the GUI for the programs
# that need no Qt, build-tsan-gui with it for those whose tests do (the OCR toolkit's tests render
# their pages with Qt). A data race, a lock-order inversion or a thread leak fails the run, in a
# test program or in a program a test starts (every report lands in build-tsan*/reports too).
# Findings inside third-party libraries are suppressed in scripts/tsan.supp, each with its reason.
#   scripts/tsan.sh [CTEST ARGUMENTS...]   (--build-only: build the programs and stop)
set -euo pipefail
cd "$(dirname "$0")/.."

# The test programs and their ctest labels (program:label), one entry per program, and what
# threads each one covers:
#   test_client, test_service    the client's threads and the in-process service's
#   test_imaging_cache           the page cache's readers
#   test_system                  the flush waiters of rtl::SyncFiles
#   test_mail                    the mail hand-off's waitpid thread
#   test_lookup                  the lookup worker and its service client
#   test_lookup_program          corvinel-lookup's pool of handlers and its lock (a program of
#                                the tree, started by the test)
#   test_scan_reader             the scan layer's page start and reader against a SANE backend
#                                of the tests' own. Not test_scan: SANE's "test" device ends its
#                                reader thread with an asynchronous pthread_cancel, which under
#                                ThreadSanitizer can land while that thread holds the loader's
#                                lock; the next scan's pthread_create then waits on it for good.
programs="test_client:client test_imaging_cache:imaging_cache test_service:service
  test_system:system test_mail:mail test_lookup:lookup test_lookup_program:lookup
  test_scan_reader:scan_reader"
#   test_ocr                     the OCR toolkit's stage worker (librtk.so)
gui_programs="test_ocr:ocr"

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_COMPILERCHECK=content
export CCACHE_SLOPPINESS=pch_defines,time_macros
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
jobs=$(nproc)

# tree DIR GUI PROGRAMS: configures and builds one tree's programs; sets targets and label_regex.
tree() {
  local dir=$1 gui=$2 entries=$3 labels=()
  targets=()
  for entry in $entries; do
    targets+=("${entry%%:*}")
    labels+=("${entry#*:}")
  done
  label_regex="^($(IFS='|'; echo "${labels[*]}"))\$"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
        -DCORVINEL_GUI="$gui" -DCORVINEL_TSAN=ON >/dev/null
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
}

build_only=0
[ "${1:-}" = --build-only ] && build_only=1

tree build-tsan OFF "$programs"
plain_targets=("${targets[@]}") plain_labels=$label_regex
tree build-tsan-gui ON "$gui_programs"
gui_labels=$label_regex
((build_only)) && exit 0
echo "tsan: ${plain_targets[*]} ${targets[*]}"

suppressions=$PWD/scripts/tsan.supp
status=0
# run DIR LABELS [CTEST ARGUMENTS...]: runs one tree's tests; every process, the programs the tests
# start included, also writes its reports to DIR/reports, which must stay empty.
run() {
  local dir=$1 labels=$2
  shift 2
  rm -rf "$dir/reports"
  mkdir -p "$dir/reports"
  # Left out: the --help tests (they need the programs, which the trees leave out, and run no
  # threads) and the tests of time limits, which do not hold at ThreadSanitizer's speed (they run
  # in the ASan build).
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$suppressions log_path=$PWD/$dir/reports/tsan" \
    QT_QPA_PLATFORM=offscreen \
    ctest --test-dir "$dir" -j "$((jobs * 2))" -L "$labels" \
      -E '_help$|^AnswerLimits\.HugeAnswersFailFastWithBoundedMemory$' --output-on-failure "$@" ||
    status=1
  if compgen -G "$dir/reports/tsan.*" >/dev/null; then
    cat "$dir"/reports/tsan.*
    echo "tsan: ThreadSanitizer reported the findings above (kept in $dir/reports)" >&2
    status=1
  fi
}
run build-tsan "$plain_labels" "$@"
run build-tsan-gui "$gui_labels" "$@"
exit $status
