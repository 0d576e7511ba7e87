"""Which tests execute which source lines: the coverage map of scripts/mutate.py.

A build of its own (gcc --coverage, build/coverage) runs every test once,
each GoogleTest case alone (a "unit": a ctest test and, for a GoogleTest
program, one case of it) with its counters written under a folder of its own
(GCOV_PREFIX), so that what one unit executed is never mixed with another's.
gcov's JSON then says which lines of the product's sources each unit ran. A
mutant needs only the units that execute its line: a test that never reaches
the line cannot tell the mutant from the original, and a line no test
reaches is a survivor without running anything.

Lines gcov knows nothing of (declarations, a constant, the later lines of a
statement over several lines) are taken with the statement they belong to,
then the function around them, then the whole file: wider, never narrower.

The map is kept in the build folder under the hash of the source tree and
made again only when a source, test or build file changed.
"""

import concurrent.futures
import hashlib
import json
import os
import re
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

# The folders of the product's sources: what is mutated, and what the map
# records lines of.
PRODUCT_DIRS = ("framework", "scene", "render", "view", "dialogs", "app", "tools", "resources")
# Files that change nothing a test executes: the map outlives edits to them.
NOT_HASHED = re.compile(r"(^docs/|\.md$|^scripts/mutate)")
COVERAGE_FLAGS = ["-DCMAKE_CXX_FLAGS=-Werror=return-type --coverage", "-DCMAKE_C_FLAGS=--coverage",
                  "-DCMAKE_EXE_LINKER_FLAGS=--coverage", "-DCMAKE_SHARED_LINKER_FLAGS=--coverage"]
MAP_VERSION = 1


def is_product(rel):
    return rel.split("/", 1)[0] in PRODUCT_DIRS


def tree_hash(root, files):
    """A hash of every file that can change what the tests execute."""
    h = hashlib.sha256()
    for f in sorted(files):
        if NOT_HASHED.search(f):
            continue
        h.update(f.encode() + b"\0")
        h.update(hashlib.sha256((Path(root) / f).read_bytes()).digest())
    return h.hexdigest()


def unit_name(test, case):
    return f"{test}:{case}" if case else test


def test_commands(build):
    """ctest's tests: name -> the command (a list of words)."""
    out = subprocess.run(["ctest", "--test-dir", str(build), "--show-only=json-v1"], check=True,
                         capture_output=True).stdout
    return {t["name"]: t.get("command", []) for t in json.loads(out)["tests"]}


def program_of(build, command):
    """The test program a ctest command runs: the last word that is an
    executable file in the build folder (after setsid, xvfb-test.sh ...)."""
    build = str(build) + "/"
    found = None
    for word in command:
        if word.startswith(build) and os.path.isfile(word) and os.access(word, os.X_OK):
            found = word
    return found


def gtest_cases(program, scratch):
    """The GoogleTest cases of a program, or None when it is none (only a
    program with GoogleTest's flags in it is asked)."""
    with open(program, "rb") as f:
        if b"gtest_list_tests" not in f.read():
            return None
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", GCOV_PREFIX=str(scratch), GCOV_PREFIX_STRIP="0")
    env.pop("GTEST_FILTER", None)
    try:
        out = subprocess.run([program, "--gtest_list_tests"], capture_output=True, text=True, timeout=120,
                             env=env, start_new_session=True)
    except subprocess.TimeoutExpired:
        return None
    if out.returncode != 0:
        return None
    cases = []
    suite = None
    for line in out.stdout.split("\n"):
        if not line.strip():
            continue
        if not line.startswith(" "):
            # A suite ("Name."); any other line is the program's own talk.
            suite = line.split("#")[0].strip()
            suite = suite if suite.endswith(".") else None
            continue
        case = line.split("#")[0].strip()
        if suite and case and "DISABLED_" not in suite + case:
            cases.append(suite + case)
    return cases or None


def list_units(build, tests, scratch):
    """Every unit of the named ctest tests: (test, case or None)."""
    commands = test_commands(build)
    units = []
    for test in tests:
        program = program_of(build, commands.get(test, []))
        cases = gtest_cases(program, scratch) if program else None
        if cases:
            units.extend((test, c) for c in cases)
        else:
            units.append((test, None))
    return units


def objects_of_product(root, build):
    """Object file less its .o (gcc's name for its .gcno and .gcda beside
    it) -> source (relative to the tree), for the product's sources the
    build compiles, from its compile database."""
    objects = {}
    for entry in json.loads((Path(build) / "compile_commands.json").read_text()):
        source = Path(entry["file"])
        try:
            rel = str(source.resolve().relative_to(Path(root).resolve()))
        except ValueError:
            continue
        if not is_product(rel):
            continue
        out = entry.get("output")
        if not out:
            m = re.search(r"\s-o\s+(\S+)", entry.get("command", ""))
            out = m.group(1) if m else None
        if out:
            obj = str((Path(entry["directory"]) / out).resolve())
            objects[obj[:-2] if obj.endswith(".o") else obj] = rel
    return objects


def gcov_json(paths, cwd):
    """gcov's JSON for .gcda (or .gcno) files: one document per file."""
    docs = []
    for start in range(0, len(paths), 200):
        out = subprocess.run(["gcov", "--json-format", "--stdout", *paths[start:start + 200]], cwd=cwd,
                             capture_output=True, text=True).stdout
        docs.extend(json.loads(line) for line in out.split("\n") if line.strip().startswith("{"))
    return docs


def source_lines(root, docs):
    """rel -> (lines with a record -> executed at all, functions (start, end) -> executed at all)."""
    root = str(Path(root).resolve()) + "/"
    found = {}
    for doc in docs:
        cwd = doc.get("current_working_directory", "")
        for f in doc.get("files", []):
            path = f["file"] if os.path.isabs(f["file"]) else os.path.join(cwd, f["file"])
            path = os.path.normpath(path)
            if not path.startswith(root):
                continue
            rel = path[len(root):]
            if not is_product(rel):
                continue
            lines, functions = found.setdefault(rel, ({}, {}))
            for line in f.get("lines", []):
                n = line["line_number"]
                lines[n] = lines.get(n, False) or line["count"] > 0
            for fn in f.get("functions", []):
                key = (fn["start_line"], fn["end_line"])
                functions[key] = functions.get(key, False) or fn["execution_count"] > 0
    return found


def gather(root, objects, prefix):
    """What one unit executed, from the counters under its prefix folder."""
    gcdas = []
    for gcda in Path(prefix).rglob("*.gcda"):
        real = "/" + str(gcda.relative_to(prefix))
        obj = real[:-len(".gcda")]
        if obj in objects:
            gcno = Path(obj + ".gcno")
            if gcno.exists():
                link = gcda.with_suffix(".gcno")
                if not link.exists():
                    link.symlink_to(gcno)
                gcdas.append(str(gcda))
    return source_lines(root, gcov_json(gcdas, prefix)) if gcdas else {}


def skeleton(root, objects):
    """Every line and function gcov knows of in the product's sources, none executed."""
    with tempfile.TemporaryDirectory() as scratch:
        links = []
        for k, obj in enumerate(sorted(objects)):
            gcno = Path(obj + ".gcno")
            if gcno.exists():
                link = Path(scratch) / f"{k}-{gcno.name}"
                link.symlink_to(gcno)
                links.append(str(link))
        return source_lines(root, gcov_json(links, scratch))


class CoverageMap:
    """The tests that execute each line of the product's sources."""

    def __init__(self, data):
        self.data = data
        self.units = [tuple(u["unit"]) for u in data["units"]]
        self.seconds = [u["seconds"] for u in data["units"]]
        self.passed = [u["passed"] for u in data["units"]]

    def knows(self, rel):
        return rel in self.data["files"]

    def units_for(self, rel, first, line):
        """Indices of the units that execute the statement of lines first..line
        of `rel`; an empty set when none does; None when the map has nothing
        of the file (not built with coverage)."""
        f = self.data["files"].get(rel)
        if f is None:
            return None
        recorded = f["lines"]
        found = set()
        known = False
        for n in range(first, line + 1):
            if str(n) in recorded:
                known = True
                found.update(recorded[str(n)])
        if known:
            return found
        # No record for the statement: the innermost function around it, or
        # else every unit that executes any line of the file.
        around = [(end - start, ids) for start, end, ids in f["functions"] if start <= line <= end]
        if around:
            return set(min(around, key=lambda a: a[0])[1])
        return set(f["units"])


def build_coverage(root, build, log):
    """Configures (once) and builds the coverage build; the output on failure."""
    if not (Path(build) / "build.ninja").exists():
        out = subprocess.run(["cmake", "-S", str(root), "-B", str(build), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug",
                              "-DVELTRANE_BENCH=OFF", *COVERAGE_FLAGS], capture_output=True, text=True)
        if out.returncode != 0:
            return out.stdout + out.stderr
    else:
        subprocess.run(["cmake", str(build)], capture_output=True)
    log(f"coverage: building {build}")
    out = subprocess.run(["cmake", "--build", str(build)], capture_output=True, text=True)
    return None if out.returncode == 0 else (out.stdout + out.stderr)[-4000:]


def run_unit(build, unit, prefix, timeout, env_extra=None):
    """Runs one unit under ctest with its counters under `prefix`: (passed, seconds)."""
    test, case = unit
    Path(prefix).mkdir(parents=True, exist_ok=True)
    # libgcov's own complaints (a counter file it cannot write under a test's
    # file-size limit, say) go to a file, not into the standard error a test reads.
    env = dict(os.environ, GCOV_PREFIX=str(prefix), GCOV_PREFIX_STRIP="0",
               GCOV_ERROR_FILE=str(Path(prefix) / "gcov-errors.txt"), **(env_extra or {}))
    env.pop("GTEST_FILTER", None)
    if case:
        env["GTEST_FILTER"] = case
    begun = time.monotonic()
    try:
        out = subprocess.run(["ctest", "--test-dir", str(build), "-R", f"^{re.escape(test)}$", "--timeout",
                              str(int(timeout)), "--output-on-failure"], capture_output=True, text=True,
                             env=env, timeout=timeout + 60, start_new_session=True)
        passed = out.returncode == 0 and "No tests were found" not in out.stdout
    except subprocess.TimeoutExpired:
        passed = False
    return passed, time.monotonic() - begun


def make_map(root, build, tests, jobs, timeout, log):
    """Runs every unit of `tests` in the coverage build and gathers the map."""
    build = Path(build).resolve()
    objects = objects_of_product(root, build)
    counters = build / "mutate-counters"
    shutil.rmtree(counters, ignore_errors=True)
    counters.mkdir()
    units = list_units(build, tests, counters / "listing")
    log(f"coverage: {len(units)} units of {len(tests)} tests, {jobs} at a time")
    files = {}
    for rel, (lines, functions) in skeleton(root, objects).items():
        files[rel] = {"lines": {n: set() for n in lines}, "functions": {k: set() for k in functions}, "units": set()}
    results = [None] * len(units)

    def one(k):
        prefix = counters / str(k)
        passed, seconds = run_unit(build, units[k], prefix, timeout)
        executed = gather(root, objects, prefix)
        shutil.rmtree(prefix, ignore_errors=True)
        return k, passed, seconds, executed

    done = 0
    begun = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for k, passed, seconds, executed in pool.map(one, range(len(units))):
            results[k] = {"unit": list(units[k]), "passed": passed, "seconds": round(seconds, 3)}
            for rel, (lines, functions) in executed.items():
                f = files.setdefault(rel, {"lines": {}, "functions": {}, "units": set()})
                for n, ran in lines.items():
                    ids = f["lines"].setdefault(n, set())
                    if ran:
                        ids.add(k)
                        f["units"].add(k)
                for key, ran in functions.items():
                    ids = f["functions"].setdefault(key, set())
                    if ran:
                        ids.add(k)
            done += 1
            if not passed:
                log(f"coverage: {unit_name(*units[k])} failed in the coverage build")
            if done % 50 == 0:
                log(f"coverage: {done}/{len(units)} units, {time.monotonic() - begun:.0f} s")
    shutil.rmtree(counters, ignore_errors=True)
    return {
        "version": MAP_VERSION,
        "units": results,
        "files": {rel: {"lines": {str(n): sorted(ids) for n, ids in f["lines"].items()},
                        "functions": [[s, e, sorted(ids)] for (s, e), ids in f["functions"].items()],
                        "units": sorted(f["units"])}
                  for rel, f in files.items()},
    }


def load_or_make(root, build, files, jobs, timeout, log, tests=None):
    """The map of the tree as it is: read from the build folder when one of
    the same tree hash is there, otherwise made (and kept)."""
    build = Path(build).resolve()
    digest = tree_hash(root, files)
    path = build / "mutate-coverage.json"
    if path.exists():
        try:
            data = json.loads(path.read_text())
            if data.get("tree") == digest and data.get("version") == MAP_VERSION:
                return CoverageMap(data), False
        except (ValueError, KeyError):
            pass
    failure = build_coverage(root, build, log)
    if failure:
        raise RuntimeError(f"the coverage build failed:\n{failure}")
    if tests is None:
        tests = list(test_commands(build))
    data = make_map(root, build, tests, jobs, timeout, log)
    data["tree"] = digest
    path.write_text(json.dumps(data))
    return CoverageMap(data), True
