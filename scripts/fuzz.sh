#!/usr/bin/env bash
# Long fuzz runs by hand: builds the fuzz preset (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs the named targets (default: all) one after another,
# each for 10 million executions or FUZZ_SECONDS (default 1800), whichever comes first.
# New inputs go to build/fuzz/corpus/<target>/, findings to build/fuzz/findings/, the log to
# build/fuzz/logs/<target>.log. A finding's input belongs in fuzz/corpus/<target>/ with its fix.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(elf_image url_parts text_routines header_block gbk_codec skin_reader catalogue_rows version_check save_title
    batch_input)
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/logs build/fuzz/findings
for target in "${targets[@]}"; do
  mkdir -p "build/fuzz/corpus/$target"
  echo "== $target"
  status=0
  build/fuzz/fuzz/"${target}_fuzzer" -runs=10000000 -max_total_time="${FUZZ_SECONDS:-1800}" \
    -dict="fuzz/$target.dict" -artifact_prefix="build/fuzz/findings/$target-" -print_final_stats=1 \
    "build/fuzz/corpus/$target" "fuzz/corpus/$target" >"build/fuzz/logs/$target.log" 2>&1 || status=$?
  grep -E "^Done|cov:.*ft:" "build/fuzz/logs/$target.log" | tail -2
  [ "$status" -eq 0 ] || echo "$target: FINDING (exit $status), see build/fuzz/logs/$target.log"
done
