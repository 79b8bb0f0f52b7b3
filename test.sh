#!/bin/sh
# Installs what is missing, builds, and runs every test; then names each test that was
# skipped and why (the test's own "SKIP: ..." line, which ctest shows only with -V).
set -e
cd "$(dirname "$0")"
scripts/install-deps.sh --test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build build -j"$(nproc)"
cd build
summary=$(mktemp)
trap 'rm -f "$summary" "$summary.status"' EXIT
{
  status=0
  ctest --output-on-failure -j"$(nproc)" || status=$?
  echo "$status" >"$summary.status"
} | tee "$summary"
# "The following tests did not run:" lists "  N - NAME (Skipped)"; LastTest.log holds
# every test's output, between "N/M Test: NAME" and "<end of output>".
sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$summary" | while read -r name; do
  reason=$(awk -v name="$name" '
    $0 ~ /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); inside = ($0 == name); next }
    inside && /^<end of output>/ { inside = 0 }
    inside && /^SKIP: / { sub(/^SKIP: /, ""); print; exit }' Testing/Temporary/LastTest.log)
  echo "skipped: $name: ${reason:-no reason given}"
done
exit "$(cat "$summary.status")"
