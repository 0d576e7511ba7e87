#!/usr/bin/env bash
# analyze.sh: static analysis of the program's own code (app/, framework/, scene/, render/, view/,
# dialogs/, tools/, resources/, fuzz/; not the tests, the benchmarks, the
# generated moc files or Qt's headers) with clang-tidy (the checks of
# .clang-tidy) and cppcheck. Any finding fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/debug"
analyze="$root/build/analyze"
# The compile commands, and the generated sources they need, of the normal build.
"$root/scripts/build.sh" "$build" Debug

# The program's own translation units, and nothing generated.
mkdir -p "$analyze"
python3 - "$build/compile_commands.json" "$analyze/compile_commands.json" "$root" <<'PY'
import json, re, sys
source, target, root = sys.argv[1:]
own = re.compile(re.escape(root) + r'/(app|framework|scene|render|view|dialogs|tools|resources|fuzz)/')
commands = [c for c in json.load(open(source)) if own.match(c['file']) and '_autogen' not in c['file']]
json.dump(commands, open(target, 'w'), indent=1)
print(f"analyze: {len(commands)} files of the program's own", file=sys.stderr)
PY

status=0
run-clang-tidy -p "$analyze" -j "$(nproc)" -quiet >"$analyze/clang-tidy.log" 2>&1 || status=1
if [[ $status -ne 0 ]]; then
  grep -E "(warning|error):" "$analyze/clang-tidy.log" | sort -u >&2 || tail -n 40 "$analyze/clang-tidy.log" >&2
  echo "analyze: clang-tidy found the above" >&2
fi

# cppcheck: the classes of findings that are bugs (warning), needless work
# (performance) and portability; its style class is taste and guesses.
#  - duplInheritedMember: every class with a run-time class record has its
#    own static classRecord, hiding its base's on purpose.
#  - CastIntegerToAddressAtReturn: cppcheck takes the conversion of a Qt
#    QPointer to a plain pointer for an integer.
if ! cppcheck --project="$analyze/compile_commands.json" --library=qt --std=c++20 \
    --enable=warning,performance,portability --inline-suppr --quiet -j "$(nproc)" --error-exitcode=1 \
    --suppress=missingIncludeSystem --suppress=duplInheritedMember --suppress=CastIntegerToAddressAtReturn \
    --template='{file}:{line}: {severity}: {message} [{id}]'; then
  echo "analyze: cppcheck found the above" >&2
  status=1
fi
[[ $status -eq 0 ]] && echo "analyze: clang-tidy and cppcheck found nothing"
exit $status
