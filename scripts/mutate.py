#!/usr/bin/env python3
"""Mutation testing for Veltrane: does the suite notice a planted fault?

Plants one small fault ("mutant") at a time in a source file, rebuilds, runs
the tests that concern that file and records whether they noticed. A mutant
that no test notices ("survivor") points at behaviour the suite does not pin
down. Mutations: relational and equality operators, && and ||, true and false,
integer constants (one off either way), a removed call statement and a
removed early return. Comments, strings, preprocessor lines and assertion or
trace lines are left alone.

The runner never edits your tree: it copies the tracked and untracked (not
ignored) files into private worker copies under build/mutate/worker-K, each
with its own incremental Debug build, and plants the mutants there. Each copy's
file is restored after every mutant, on an interrupt too, and every run first
brings the copies level with your tree again.

Mutants that no input at all can tell from the program are listed with a
reason in scripts/mutate-equivalent.txt; they are counted, not run. A record
must say why every input (file, command line, setting, event, environment,
timing) gives the same behaviour: that no test notices a mutant is no reason,
and one that differs only in timing or for an input too large to make is not
equivalent. Mutants that compile to the very same object code are equivalent
without a record. The report counts both apart from the kills, and scores the
kills over the mutants that remain.

Each test runs under ctest, which starts every test program in a session and
process group of its own (cmake/VeltraneTest.cmake), and each ctest in a
session of the runner's own: a test that signals its whole group ends itself
and what it started, never the runner.

    scripts/mutate.py                         # the default files, their tests
    scripts/mutate.py framework/core/archive.cpp --jobs 4 --timeout 120
    scripts/mutate.py --list scene/sphere.cpp # the mutants, nothing run
    scripts/mutate.py --survivors             # only the last run's survivors
    scripts/mutate.py -R view_ --sample 20    # 20 random mutants, chosen tests
"""

import argparse
import dataclasses
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
EQUIVALENT_FILE = ROOT / "scripts" / "mutate-equivalent.txt"
SAME_OBJECT = "compiles to the same object code"

# The files mutated when none are named, each with the tests that concern it,
# fastest and most telling first. "test:filter" runs only the GoogleTest cases
# the filter names (GTEST_FILTER); the first failing test ends the mutant.
DEFAULT_TESTS = {
    "framework/core/archive.cpp": [
        "core_archive_test", "scene_file_test", "core_documentio_test", "quality_fuzz_regression_test",
        "tools_scenejson_test", "tools_cli_test"],
    "framework/core/documentio.cpp": [
        "core_documentio_test", "scene_file_test", "tools_cli_test",
        "quality_hostile_app_test:OddFiles.*:OpeningOddFiles.*", "app_startup_test:Files.*:ProgramFiles.*"],
    "framework/core/safesavefile.cpp": [
        "core_savenodes_test", "core_documentio_test", "tools_cli_test", "tools_outputnodes_test",
        "app_startup_test:Files.*:SaveNodes.*"],
    "framework/core/document.cpp": [
        "core_documentio_test", "scene_file_test", "scene_model_test", "app_startup_test", "ui_shell_test"],
    "framework/ui/application.cpp": [
        "app_startup_test", "quality_hostile_app_test:OddFiles.*:OpeningOddFiles.*", "ui_shell_test",
        "quality_leak_test:Leaks.*"],
    "framework/core/fileattributes.cpp": ["core_documentio_test:SaveKeeps.*"],
    "framework/core/recoverystore.cpp": ["core_recoverystore_test", "ui_second_document_type_test", "app_recovery_test"],
    "framework/ui/windowarranger.cpp": ["ui_workspace_test", "app_startup_test:Startup.*"],
    "framework/ui/recoverycopies.cpp": ["ui_second_document_type_test", "app_recovery_test"],
    "framework/ui/commandline.cpp": ["app_commandline_test", "ui_second_document_type_test"],
    "framework/ui/view.cpp": [
        "ui_second_document_type_test", "view_navigation_test", "view_picking_test", "view_keyboard_test",
        "app_startup_test"],
    "framework/ui/recentfiles.cpp": [
        "ui_recentfiles_test", "app_startup_test:Files.Recent*", "quality_hostile_app_test:OddFiles.*",
        "ui_shell_test:MenuBehaviour.Recent*"],
    "scene/veltranedoc.cpp": [
        "scene_model_test", "scene_file_test", "render_paint_loop_test", "render_picture_test", "view_picking_test",
        "view_navigation_test", "app_startup_test", "tools_cli_test", "quality_leak_test:Leaks.*"],
    "scene/sphere.cpp": [
        "scene_model_test", "scene_file_test", "render_picture_test", "view_picking_test", "tools_cli_test",
        "quality_leak_test:Leaks.*"],
    "scene/sphereprojection.cpp": ["scene_model_test", "render_paint_loop_test", "quality_hostile_render_test"],
    "render/scenedrawing.cpp": [
        "render_drawing_test", "render_culling_test", "render_quick_frame_test", "render_default_scene_test",
        "render_picture_test", "render_thumbnail_drawing_test", "render_service_test",
        "render_off_thread_test"],
    "render/frustum.cpp": ["render_culling_test", "render_drawing_test:SplitIntoRuns.*"],
    "render/pointspheres.cpp": [
        "render_thumbnail_drawing_test", "render_quick_frame_test", "render_culling_test", "tools_thumbnailer_test"],
    "render/scenesnapshot.cpp": [
        "render_drawing_test", "render_default_scene_test", "render_picture_test", "render_service_test"],
    "render/depthcompose.cpp": ["render_service_test"],
    "render/headlessgl.cpp": [
        "render_headlessgl_test", "render_service_test", "render_picture_test", "render_thumbnail_drawing_test",
        "quality_hostile_render_test:HeadlessContexts.*", "tools_withoutegl_test", "view_without_headless_gl_test"],
    "render/instancedspheres.cpp": ["render_instanced_test", "render_drawing_test", "render_picture_test"],
    "render/thumbnaildrawing.cpp": ["render_thumbnail_drawing_test", "tools_thumbnailer_test"],
    "render/renderservice.cpp": [
        "render_service_test", "render_thread_priority_test", "render_off_thread_test", "tools_cli_test"],
    "render/rendercontext.cpp": ["render_service_test", "render_off_thread_test", "tools_cli_test"],
    "view/veltraneview.cpp": [
        "view_navigation_test", "view_picking_test", "view_properties_test", "view_keyboard_test",
        "render_off_thread_test",
        "render_large_drag_test", "app_startup_test", "quality_hostile_app_test:OddViews.*"],
    "dialogs/spherepropdlg.cpp": [
        "sphereprop_dialog_test", "view_properties_test", "quality_leak_test:DialogLeaks.*"],
    "view/spherekeyselection.cpp": ["view_spherekeys_test", "view_keyboard_test", "ui_atspi_test"],
    "view/sceneaccessibility.cpp": ["view_keyboard_test", "ui_atspi_test"],
    "framework/ui/controllabels.cpp": ["dialog_access_test", "ui_atspi_test"],
    "framework/ui/displaycheck.cpp": ["app_commandline_test"],
    "framework/ui/controlwidgets.cpp": ["dialog_access_test", "dialog_framework_test", "sphereprop_dialog_test"],
    "tools/gltfscene.cpp": ["tools_gltfscene_test", "tools_export_test", "tools_exportview_test"],
    "tools/gltfwriter.cpp": ["tools_gltfscene_test", "tools_export_test", "tools_outputnodes_test"],
    "tools/solidsphere.cpp": ["tools_solidsphere_test", "tools_gltfscene_test"],
}

# Lines never mutated: assertions and trace output exist in Debug builds only.
SKIP_LINE = re.compile(r"\b(FW_ASSERT|FW_TRACE|assert|static_assert|Q_ASSERT|qDebug|qWarning)\b")
CONTROL = re.compile(r"^(?:\}\s*)?(if|for|while|else\s+if)\s*\(")
CALL = re.compile(r"^(?:::)?[A-Za-z_~][\w]*(?:(?:::|\.|->)[A-Za-z_~][\w]*)*\s*\(.*\)\s*;$")
NOT_CALLS = {"return", "delete", "throw", "sizeof", "case", "goto", "co_return", "new"}
# A test that takes this many times as long as unmutated, and at least this
# many seconds, is taken to hang (an endless loop, say): the mutant is killed.
SLOW_TEST_FACTOR = 4
SLOW_TEST_FLOOR = 30
INTEGER = re.compile(r"(?<![\w.])(0[xX][0-9a-fA-F]+|\d+)([uUlL]*)(?![\w.])")


@dataclasses.dataclass
class Mutant:
    file: str          # relative to the tree
    line: int          # 1-based
    before: str        # the line, stripped
    after: str         # the mutated line, stripped
    text: str          # the mutated line as written (with its indentation)
    kind: str
    near: str = ""     # the line before, stripped: tells apart lines of the same text
    status: str = ""   # killed, timeout, survived, equivalent, build-failed
    detail: str = ""

    def key(self):
        return (self.file, self.before, self.after, self.near)

    def show(self):
        return f"{self.file}:{self.line}: {self.before} -> {self.after}"


# ---------------------------------------------------------------- mutants

def code_mask(lines):
    """For each line, a copy in which comments and string or character
    literals are blanked out (same length), so that only code is mutated."""
    masked = []
    in_block = False
    for line in lines:
        out = []
        i = 0
        n = len(line)
        while i < n:
            c = line[i]
            if in_block:
                if line.startswith("*/", i):
                    in_block = False
                    out.append("  ")
                    i += 2
                else:
                    out.append(" ")
                    i += 1
                continue
            if line.startswith("//", i):
                out.append(" " * (n - i))
                break
            if line.startswith("/*", i):
                in_block = True
                out.append("  ")
                i += 2
                continue
            raw = re.match(r'R"([^(]*)\(', line[i:])
            if raw and (i == 0 or not (line[i - 1].isalnum() or line[i - 1] == "_")):
                end = line.find(")" + raw.group(1) + '"', i)
                stop = n if end < 0 else end + len(raw.group(1)) + 2
                out.append('"' + " " * (stop - i - 2) + '"' if stop - i >= 2 else " " * (stop - i))
                i = stop
                continue
            if c in "\"'":
                # A digit separator (1'000) is not a character literal.
                if c == "'" and i > 0 and line[i - 1].isalnum() and i + 1 < n and line[i + 1].isalnum():
                    out.append(c)
                    i += 1
                    continue
                j = i + 1
                while j < n and line[j] != c:
                    j += 2 if line[j] == "\\" else 1
                j = min(j, n - 1)
                out.append(c + " " * (j - i - 1) + line[j] if j > i else c)
                i = j + 1
                continue
            out.append(c)
            i += 1
        masked.append("".join(out)[:n].ljust(n))
    return masked


def template_brackets(code):
    """Positions of < and > that open or close template arguments, as in
    static_cast<std::size_t>(x) or std::vector<Document*>: not operators."""
    marks = set()
    for m in re.finditer(r"(?<=[\w>])\s*<(?![<=])", code):
        start = m.end() - 1
        depth = 1
        j = start + 1
        while j < len(code) and depth:
            ch = code[j]
            if ch == "<":
                depth += 1
            elif ch == ">":
                depth -= 1
            elif not (ch.isalnum() or ch in "_:*&, "):
                break
            j += 1
        between = code[start + 1:j - 1]
        if depth == 0 and "&&" not in between and not between.strip().isdigit():
            marks.add(start)
            marks.add(j - 1)
    return marks


RELATIONAL = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}


def operator_mutants(code):
    """(start, end, replacement, kind) for each operator in a masked line."""
    found = []
    brackets = template_brackets(code)
    for m in re.finditer(r"<<=|>>=|<=>|<<|>>|->|<=|>=|==|!=|&&|\|\||<|>", code):
        op = m.group()
        if op in RELATIONAL:
            if op in "<>" and m.start() in brackets:
                continue
            found.append((m.start(), m.end(), RELATIONAL[op], "relational"))
        elif op in ("&&", "||"):
            # "Type&& name" declares a forwarding or rvalue reference: no logic.
            if op == "&&" and m.start() > 0 and (code[m.start() - 1].isalnum() or code[m.start() - 1] in "_>"):
                continue
            found.append((m.start(), m.end(), "||" if op == "&&" else "&&", "logical"))
    for m in re.finditer(r"\b(true|false)\b", code):
        found.append((m.start(), m.end(), "false" if m.group() == "true" else "true", "boolean"))
    for m in INTEGER.finditer(code):
        digits, suffix = m.group(1), m.group(2)
        value = int(digits, 16) if digits[:2].lower() == "0x" else int(digits, 10)
        if digits[0] == "0" and len(digits) > 1 and digits[1] not in "xX":
            continue  # octal: none in our code, and not worth the trouble

        def spell(v):
            if digits[:2].lower() == "0x":
                return digits[:2] + format(v, "X" if digits[2:].isupper() or not digits[2:].isalpha() else "x")
            return str(v)
        choices = [value + 1] if value == 0 else ([0] if value == 1 else [value - 1, value + 1])
        for v in choices:
            found.append((m.start(1), m.end(1), spell(v), "constant"))
    return found


def matching_paren(code, open_at):
    depth = 0
    for j in range(open_at, len(code)):
        if code[j] == "(":
            depth += 1
        elif code[j] == ")":
            depth -= 1
            if depth == 0:
                return j
    return -1


def statement_after_control(code):
    """Where the single statement of an if/for/while/else on this line begins."""
    stripped = code.lstrip()
    offset = len(code) - len(stripped)
    m = CONTROL.match(stripped)
    if m:
        close = matching_paren(stripped, m.end() - 1)
        if close < 0:
            return None
        rest = stripped[close + 1:]
        return offset + close + 1 + (len(rest) - len(rest.lstrip()))
    m = re.match(r"^(?:\}\s*)?else\s+(?!if\b)", stripped)
    if m:
        return offset + m.end()
    return None


def statement_mutants(code, depth, function_depth):
    """(start, end, replacement, kind): removed calls and early returns."""
    found = []
    stripped = code.strip()
    if not stripped.endswith(";"):
        return found
    start = len(code) - len(code.lstrip())
    end = len(code.rstrip())
    inner = statement_after_control(code)
    candidates = []
    if inner is not None and inner < end:
        candidates.append((inner, True))
    elif inner is None:
        candidates.append((start, False))
    for begin, guarded in candidates:
        statement = code[begin:end]
        if statement.count("(") != statement.count(")") or "{" in statement or "}" in statement:
            continue
        first = re.match(r"[A-Za-z_~][\w]*", statement)
        if statement.startswith("return") and re.match(r"return\b", statement):
            if guarded or depth > function_depth:
                found.append((begin, end, "{}", "early return"))
        elif CALL.match(statement) and first and first.group() not in NOT_CALLS:
            found.append((begin, end, "{}", "removed call"))
    return found


def mutants_of(rel):
    path = ROOT / rel
    lines = path.read_text(encoding="utf-8").split("\n")
    masked = code_mask(lines)
    mutants = []
    stack = []   # kinds of open braces: "namespace" or "block"
    for number, (line, code) in enumerate(zip(lines, masked), start=1):
        depth = len(stack)
        function_depth = stack.count("namespace") + 1
        stripped = code.strip()
        skip = (not stripped or stripped.startswith("#") or SKIP_LINE.search(code)
                or re.match(r"(?:extern\s|namespace\b|using\b|template\b)", stripped))
        if not skip:
            spans = operator_mutants(code) + statement_mutants(code, depth, function_depth)
            near = next((lines[k].strip() for k in range(number - 2, -1, -1) if lines[k].strip()), "")
            for s, e, replacement, kind in spans:
                text = line[:s] + replacement + line[e:]
                mutants.append(Mutant(rel, number, line.strip(), text.strip(), text, kind, near))
        for ch in code:
            if ch == "{":
                stack.append("namespace" if re.search(r"\bnamespace\b", code) else "block")
            elif ch == "}" and stack:
                stack.pop()
    # The same line after the same line twice in a file gives one key twice:
    # both are planted, and one record covers both.
    return mutants


# ---------------------------------------------------------------- equivalents

def read_equivalents(path):
    """Records of the form
           file: framework/core/archive.cpp
           before: <the source line, stripped>
           after:  <the mutated line, stripped>
           near:   <the non-blank line above it, stripped; optional>
           reason: <why no test can tell them apart>
       separated by blank lines; # starts a comment line."""
    records = {}
    if not path.exists():
        return records
    current = {}

    def finish():
        if current:
            missing = {"file", "before", "after", "reason"} - current.keys()
            if missing:
                sys.exit(f"{path}: a record lacks {', '.join(sorted(missing))}: {current}")
            # Without a near: line a record covers the line wherever it stands.
            near = current.get("near")
            records[(current["file"], current["before"], current["after"], near)] = current["reason"]
            current.clear()
    for raw in path.read_text(encoding="utf-8").split("\n"):
        if raw.startswith("#"):
            continue
        if not raw.strip():
            finish()
            continue
        m = re.match(r"(file|before|after|near|reason):\s?(.*)$", raw.strip())
        if not m:
            sys.exit(f"{path}: cannot read the line {raw!r}")
        current[m.group(1)] = m.group(2).strip()
    finish()
    return records


def equivalence(equivalents, m):
    """The recorded reason a mutant is equivalent, or None."""
    key = m.key()
    return equivalents.get(key, equivalents.get(key[:3] + (None,)))


def record_of(m, reason="TODO: why no test can tell this mutant from the original"):
    return f"file: {m.file}\nbefore: {m.before}\nafter: {m.after}\nnear: {m.near}\nreason: {reason}\n"


# ---------------------------------------------------------------- the copies

def tree_files():
    out = subprocess.run(["git", "-C", str(ROOT), "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                         check=True, capture_output=True).stdout
    return sorted({f for f in out.decode().split("\0") if f and (ROOT / f).is_file()})


def sync_copy(files, src):
    """Brings the copy level with the tree; unchanged files keep their times,
    so the copy's build stays incremental."""
    manifest = src / ".mutate-files"
    old = set(manifest.read_text().split("\n")) if manifest.exists() else set()
    for f in files:
        a, b = ROOT / f, src / f
        data = a.read_bytes()
        if not b.exists() or b.read_bytes() != data:
            b.parent.mkdir(parents=True, exist_ok=True)
            b.write_bytes(data)
            shutil.copymode(a, b)
    for gone in old - set(files) - {""}:
        (src / gone).unlink(missing_ok=True)
    manifest.write_text("\n".join(files))


class Stopped(Exception):
    pass


class Worker:
    def __init__(self, index, work, build_jobs, stop):
        self.index = index
        self.dir = work / f"worker-{index}"
        self.src = self.dir / "src"
        self.build = self.dir / "build"
        self.build_jobs = build_jobs
        self.stop = stop
        self.proc = None
        self.lock = threading.Lock()

    def run(self, cmd, timeout, env=None):
        """Runs a command in a process group of its own; (status, output, timed out)."""
        if self.stop.is_set():
            raise Stopped()
        with self.lock:
            self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                         start_new_session=True, env=env)
        try:
            out, _ = self.proc.communicate(timeout=timeout)
            return self.proc.returncode, out.decode(errors="replace"), False
        except subprocess.TimeoutExpired:
            self.kill()
            out, _ = self.proc.communicate()
            return -1, out.decode(errors="replace"), True
        finally:
            with self.lock:
                self.proc = None
            if self.stop.is_set():
                raise Stopped()

    def kill(self):
        with self.lock:
            if self.proc and self.proc.poll() is None:
                try:
                    os.killpg(self.proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass

    def prepare(self, files):
        self.src.mkdir(parents=True, exist_ok=True)
        sync_copy(files, self.src)
        # Configured every time, not only the first: the tree may have gained
        # tests since, and the test files CMake writes (which say what each
        # test runs) must know them before anything is built.
        # Falling off the end of a function is an error here: such a mutant
        # would otherwise be undefined behaviour, not a fault.
        status, out, _ = self.run(["cmake", "-S", str(self.src), "-B", str(self.build), "-G", "Ninja",
                                   "-DCMAKE_BUILD_TYPE=Debug", "-DVELTRANE_BENCH=OFF",
                                   "-DCMAKE_CXX_FLAGS=-Werror=return-type"], 600)
        if status != 0:
            raise RuntimeError(f"worker {self.index}: cmake failed:\n{out}")

    def object_of(self, rel):
        """The object file the build makes of a source file (from the
        compile database), or None."""
        db = json.loads((self.build / "compile_commands.json").read_text())
        for entry in db:
            if Path(entry["file"]) != self.src / rel:
                continue
            if "output" in entry:
                return Path(entry["directory"]) / entry["output"]
            m = re.search(r"\s-o\s+(\S+)", entry.get("command", ""))
            if m:
                return Path(entry["directory"]) / m.group(1)
        return None

    def remember_objects(self, files):
        """The unmutated object code of each file: a mutant that compiles to
        the same bytes (a line the preprocessor leaves out, say) is
        equivalent without running a test."""
        self.objects = {}
        for rel in files:
            obj = self.object_of(rel)
            if obj and obj.exists():
                self.objects[rel] = (obj, obj.read_bytes())

    def same_object(self, rel):
        known = self.objects.get(rel)
        return bool(known) and known[0].exists() and known[0].read_bytes() == known[1]

    def build_targets(self, targets, timeout):
        return self.run(["cmake", "--build", str(self.build), "--target", *sorted(targets), "--",
                         f"-j{self.build_jobs}"], timeout)

    def run_tests(self, tests, timeout, usual=None, measure=None):
        """Runs the tests in order until one fails: (outcome, test), outcome
        one of passed, failed, timeout. `usual` holds the seconds each test
        took unmutated: a test taking four times as long (and at least half a
        minute) counts as hanging. `measure` receives the seconds of each."""
        deadline = time.monotonic() + timeout
        for entry in tests:
            name, _, gfilter = entry.partition(":")
            left = deadline - time.monotonic()
            if left <= 1:
                return "timeout", name
            if usual and entry in usual:
                left = min(left, max(SLOW_TEST_FLOOR, SLOW_TEST_FACTOR * usual[entry]))
            env = dict(os.environ)
            if gfilter:
                env["GTEST_FILTER"] = gfilter
            begun = time.monotonic()
            status, out, timed_out = self.run(
                ["ctest", "--test-dir", str(self.build), "-R", f"^{re.escape(name)}$", "--timeout",
                 str(int(left)), "--output-on-failure"], left + 30, env)
            if measure is not None:
                measure[entry] = time.monotonic() - begun
            if timed_out or "***Timeout" in out:
                return "timeout", name
            if "No tests were found" in out:
                raise RuntimeError(f"no test named {name}")
            if status != 0:
                return "failed", name
        return "passed", ""


# ---------------------------------------------------------------- the run

def ctest_names(build, args):
    out = subprocess.run(["ctest", "--test-dir", str(build), "--show-only=json-v1", *args],
                         check=True, capture_output=True).stdout
    return json.loads(out)["tests"]


def targets_of(build, names):
    """The build targets the tests run: the programs in their commands, read
    from the test files CMake writes (they name them before they exist)."""
    commands = {}
    for testfile in build.rglob("CTestTestfile.cmake"):
        for m in re.finditer(r'add_test\(\[=\[(.*?)\]=\]\s+(.*)\)\s*$', testfile.read_text(), re.M):
            commands[m.group(1)] = re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(2))
    wanted = {n.partition(":")[0] for n in names}
    missing = wanted - commands.keys()
    if missing:
        sys.exit(f"no such test: {', '.join(sorted(missing))}")
    return {Path(arg).name for n in wanted for arg in commands[n] if arg.startswith(str(build) + "/")}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("files", nargs="*", help="source files, relative to the tree (default: %(default)s)",
                    default=list(DEFAULT_TESTS))
    ap.add_argument("--jobs", "-j", type=int, default=4, help="worker copies run side by side (default 4)")
    ap.add_argument("--timeout", type=float, default=300,
                    help="seconds of testing per mutant; a mutant that takes longer counts as killed (timeout)")
    ap.add_argument("--build-timeout", type=float, default=900, help="seconds of building per mutant")
    ap.add_argument("--tests", help="comma-separated ctest names (name:gtest-filter allowed) for every file")
    ap.add_argument("-R", dest="regex", help="the ctest tests whose names match, for every file")
    ap.add_argument("-L", dest="label", help="the ctest tests with this label, for every file")
    ap.add_argument("--full", action="store_true", help="the whole suite for every file")
    ap.add_argument("--list", action="store_true", help="print the mutants and run nothing")
    ap.add_argument("--limit", type=int, help="at most this many mutants (in order)")
    ap.add_argument("--sample", type=int, help="this many mutants picked at random")
    ap.add_argument("--seed", type=int, default=1, help="seed of --sample")
    ap.add_argument("--match", help="only mutants whose source line contains this text")
    ap.add_argument("--kind", help="only mutants of these kinds (comma-separated: relational, logical, "
                                   "boolean, constant, removed call, early return)")
    ap.add_argument("--survivors", action="store_true", help="only the survivors of the last run")
    ap.add_argument("--check-equivalent", action="store_true",
                    help="run the recorded equivalent mutants too, to see that they still survive")
    ap.add_argument("--work-dir", default=str(ROOT / "build" / "mutate"),
                    help="where the worker copies live (default build/mutate)")
    args = ap.parse_args()

    files = []
    for f in args.files:
        p = Path(f)
        rel = str((p if p.is_absolute() else Path.cwd() / p).resolve().relative_to(ROOT))
        if not (ROOT / rel).is_file():
            sys.exit(f"no such file: {f}")
        files.append(rel)
    equivalents = read_equivalents(EQUIVALENT_FILE)

    mutants = [m for f in files for m in mutants_of(f)]
    work = Path(args.work_dir).resolve()
    if args.survivors:
        last = work / "survivors.json"
        keys = {tuple(k) for k in json.loads(last.read_text())} if last.exists() else set()
        mutants = [m for m in mutants if m.key() in keys]
    if args.match:
        mutants = [m for m in mutants if args.match in m.before]
    if args.kind:
        kinds = {k.strip() for k in args.kind.split(",")}
        mutants = [m for m in mutants if m.kind in kinds]
    if args.sample is not None:
        mutants = sorted(random.Random(args.seed).sample(mutants, min(args.sample, len(mutants))),
                         key=lambda m: (files.index(m.file), m.line))
    if args.limit is not None:
        mutants = mutants[:args.limit]
    for m in mutants:
        if equivalence(equivalents, m) is not None:
            m.status, m.detail = "equivalent", equivalence(equivalents, m)

    if args.list:
        for m in mutants:
            mark = f"   [equivalent: {m.detail}]" if m.status else ""
            print(f"{m.show()}   ({m.kind}){mark}")
        print(f"{len(mutants)} mutants", file=sys.stderr)
        return 0

    runnable = [m for m in mutants if not m.status or args.check_equivalent]
    stop = threading.Event()
    jobs = max(1, min(args.jobs, len(runnable) or 1))
    build_jobs = max(2, (os.cpu_count() or 4) // jobs)
    workers = [Worker(k, work, build_jobs, stop) for k in range(jobs)]

    def on_signal(signum, _frame):
        stop.set()
        for w in workers:
            w.kill()
    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGTERM, on_signal)

    started = time.monotonic()
    tree = tree_files()
    work.mkdir(parents=True, exist_ok=True)
    print(f"mutate: {len(mutants)} mutants in {len(files)} files, {len(runnable)} to run, "
          f"{jobs} workers in {work}", flush=True)

    # Each worker: copy, configure, build what the tests need; worker 0 also
    # runs every chosen test once unmutated, which must pass.
    tests_of = {}
    errors = []

    def on_every_worker(step):
        """Runs `step` on every worker side by side; false (and says why)
        when one failed or the run was interrupted."""
        threads = [threading.Thread(target=step, args=(w,)) for w in workers]
        for t in threads:
            t.start()
        for t in threads:
            while t.is_alive():
                t.join(0.2)
        if errors or stop.is_set():
            print("\n".join(errors) or "mutate: interrupted", file=sys.stderr)
            return False
        return True

    def prepare(w):
        try:
            w.prepare(tree)
        except Exception as e:  # noqa: BLE001 - reported below
            errors.append(str(e))
    if not on_every_worker(prepare):
        return 1
    build0 = workers[0].build
    for f in files:
        if args.tests:
            tests_of[f] = [t.strip() for t in args.tests.split(",") if t.strip()]
        elif args.regex or args.label or args.full or f not in DEFAULT_TESTS:
            sel = (["-R", args.regex] if args.regex else []) + (["-L", args.label] if args.label else [])
            tests_of[f] = [t["name"] for t in ctest_names(build0, sel)]
        else:
            tests_of[f] = DEFAULT_TESTS[f]
    all_tests = sorted({t for f in files for t in tests_of[f]})
    targets = targets_of(build0, all_tests)
    # A mutant rebuilds only what its own file's tests run.
    targets_for = {f: targets_of(build0, tests_of[f]) for f in files}

    def build_all(w):
        try:
            status, out, _ = w.build_targets(targets, args.build_timeout * 4)
            if status != 0:
                errors.append(f"worker {w.index}: the unmutated tree does not build:\n{out[-4000:]}")
            else:
                w.remember_objects(files)
        except Stopped:
            pass
    if not on_every_worker(build_all):
        return 1
    usual = {}
    if not runnable:
        report(files, mutants, equivalents, work, time.monotonic() - started, complete=False)
        return 0
    if runnable:
        try:
            # The baseline: every chosen test once, unmutated.
            baseline = list(dict.fromkeys(t for f in files for t in tests_of[f]))
            outcome, test = workers[0].run_tests(baseline, args.timeout * max(1, len(baseline)), measure=usual)
        except Stopped:
            print("mutate: interrupted", file=sys.stderr)
            return 1
        if outcome != "passed":
            print(f"mutate: without any mutant, {test} {outcome}: fix the suite first", file=sys.stderr)
            return 1

    if usual:
        print("mutate: unmutated, the tests take " + ", ".join(f"{t} {s:.1f} s" for t, s in usual.items()), flush=True)
    queue = list(runnable)
    qlock = threading.Lock()
    done = [0]

    def work_on(w):
        while not stop.is_set():
            with qlock:
                if not queue:
                    return
                m = queue.pop(0)
            path = w.src / m.file
            original = path.read_bytes()
            lines = original.decode("utf-8").split("\n")
            lines[m.line - 1] = m.text
            try:
                path.write_bytes("\n".join(lines).encode("utf-8"))
                begun = time.monotonic()
                status, out, timed_out = w.build_targets(targets_for[m.file], args.build_timeout)
                if status != 0 or timed_out:
                    m.status = "build-failed"
                    m.detail = "build timed out" if timed_out else first_error(out)
                elif w.same_object(m.file):
                    m.status, m.detail = "equivalent", SAME_OBJECT
                else:
                    outcome, test = w.run_tests(tests_of[m.file], args.timeout, usual)
                    m.status = {"passed": "survived", "failed": "killed", "timeout": "timeout"}[outcome]
                    m.detail = test
                m.seconds = time.monotonic() - begun
            except Stopped:
                m.status = ""
                return
            except Exception as e:  # noqa: BLE001 - a broken worker ends the run
                errors.append(f"worker {w.index}: {e}")
                stop.set()
                return
            finally:
                path.write_bytes(original)
            with qlock:
                done[0] += 1
                was = ("  (recorded as equivalent!)"
                       if equivalence(equivalents, m) is not None and m.status != "survived" else "")
                print(f"[{done[0]}/{len(runnable)}] {m.status:<12} {m.show()}"
                      f"{'  [' + m.detail + ']' if m.detail and m.status != 'build-failed' else ''}{was}",
                      flush=True)

    threads = [threading.Thread(target=work_on, args=(w,)) for w in workers]
    for t in threads:
        t.start()
    for t in threads:
        while t.is_alive():
            t.join(0.2)
    for m in runnable:
        if equivalence(equivalents, m) is not None and m.status == "survived":
            m.status, m.detail = "equivalent", equivalence(equivalents, m)

    report(files, mutants, equivalents, work, time.monotonic() - started, complete=not stop.is_set())
    if errors:
        print("\n".join(errors), file=sys.stderr)
        return 1
    if stop.is_set():
        print("mutate: interrupted; the tree was never touched and the copies are restored", file=sys.stderr)
        return 130
    return 3 if any(m.status == "survived" for m in mutants) else 0


def first_error(out):
    for line in out.split("\n"):
        if "error:" in line:
            return line.strip()[:200]
    return out.strip().split("\n")[-1][:200] if out.strip() else "build failed"


def report(files, mutants, equivalents, work, seconds, complete):
    survivors = [m for m in mutants if m.status == "survived"]
    wrongly = [m for m in mutants if equivalence(equivalents, m) is not None and m.status in ("killed", "timeout")]
    if survivors:
        print("\nsurvivors (no test noticed them):")
        for m in survivors:
            print(f"  {m.show()}")
    if wrongly:
        print("\nrecorded as equivalent, but a test notices them (take the record out):")
        for m in wrongly:
            print(f"  {m.show()}  [{m.detail}]")
    failed = [m for m in mutants if m.status == "build-failed"]
    if failed:
        print("\nmutants that did not build (not counted as survivors):")
        for m in failed:
            print(f"  {m.show()}  [{m.detail}]")
    # Equivalents are never kills: the recorded ones (a reason in the
    # equivalents file) and those that compile to the very same object code
    # are counted apart, and the score is taken over the mutants that remain.
    same = lambda m: m.status == "equivalent" and m.detail == SAME_OBJECT  # noqa: E731
    header = ("file", "planted", "killed", "survived", "equivalent", "same object", "build-failed", "timeout",
              "not run", "killed of the rest")
    rows = []
    for f in files + ["total"]:
        ms = [m for m in mutants if f in ("total", m.file)]
        count = lambda *s: sum(1 for m in ms if m.status in s)  # noqa: E731
        killed = count("killed", "timeout")
        same_object = sum(1 for m in ms if same(m))
        told_apart = killed + count("survived")
        rows.append((f, len(ms), killed, count("survived"), count("equivalent") - same_object, same_object,
                     count("build-failed"), count("timeout"), count(""),
                     f"{100 * killed / told_apart:.0f}%" if told_apart else "-"))
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    print()
    for r in [header] + rows:
        print("  ".join(str(v).ljust(w) if i == 0 else str(v).rjust(w) for i, (v, w) in enumerate(zip(r, widths))))
    print(f"(killed includes timeouts; \"killed of the rest\" is killed / (killed + survived), equivalents and "
          f"mutants not built left out; {seconds / 60:.1f} min)")
    if complete:
        # Survivors of mutants not run this time stay on the list.
        last = work / "survivors.json"
        ran = {m.key() for m in mutants if m.status}
        kept = [tuple(k) for k in json.loads(last.read_text())] if last.exists() else []
        keys = [k for k in kept if k not in ran] + [m.key() for m in survivors]
        last.write_text(json.dumps([list(k) for k in dict.fromkeys(keys)], indent=1))
        if survivors:
            print(f"\nRecords for {EQUIVALENT_FILE.relative_to(ROOT)}, for the survivors that truly cannot be "
                  "told apart (kill the others with a test):")
            for m in survivors:
                print(record_of(m))


if __name__ == "__main__":
    sys.exit(main())
