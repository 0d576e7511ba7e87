#!/usr/bin/env python3
"""Mutation testing for Veltrane: does the suite notice a planted fault?

Plants one small fault ("mutant") at a time in a source file, rebuilds, runs
the tests that concern it and records whether they noticed. A mutant that no
test notices ("survivor") points at behaviour the suite does not pin down.
Mutations: relational and equality operators, && and ||, true and false,
integer constants (one off either way), a removed call statement and a
removed early return. Comments, strings, preprocessor lines and assertion or
trace lines are left alone.

Which tests: a coverage build (build/coverage, scripts/mutatecoverage.py)
runs every GoogleTest case once on its own and records the lines it
executes; a mutant runs only the cases that execute its statement, in
the order likeliest to kill it soon (the quickest, and those that killed
the file's mutants so far), and stops at the first that fails; a test
program is linked only when the mutant comes to it. A mutant on a line no
test executes is "not covered", a survivor without running anything. The
map is made again only when the tree changes. --no-coverage runs instead
every chosen test for every mutant (the files' lists below, or --tests, -R,
-L, --full).

The runner never edits your tree: it copies the tracked and untracked (not
ignored) files into a seed copy under build/mutate/seed-tree with its own
incremental Debug build, which is never mutated, and makes of it one worker
copy per job (build/mutate/worker-NN) that needs no rebuilding. Mutants are
planted in the workers side by side; each copy's file is restored after
every mutant, on an interrupt too. A worker whose unmutated copy no longer
builds, or whose tests ctest cannot run, is made again from the seed and the
mutant run again: a broken copy is never a kill ("not built" is a column of
its own). Tests run with VELTRANE_MUTATION=1, which makes a test's waits for
the screen shorter (tests/support/testsupport.h, patienceMs).

Mutants that no input at all can tell from the program are listed with a
reason in scripts/mutate-equivalent.txt; they are counted, not run. A record
must say why every input (file, command line, setting, event, environment,
timing) gives the same behaviour: that no test notices a mutant is no reason,
and one that differs only in timing or for an input too large to make is not
equivalent. Mutants that compile to the very same object code are equivalent
without a record. The report counts both apart from the kills, and scores the
kills over the mutants that remain; --table writes it per file, with every
survivor, into a Markdown file (docs/mutation.md).

Each test runs under ctest, which starts every test program in a session and
process group of its own (cmake/VeltraneTest.cmake), and each ctest in a
session of the runner's own: a test that signals its whole group ends itself
and what it started, never the runner.

    scripts/mutate.py                         # the default files
    scripts/mutate.py --all --jobs 12 --table docs/mutation.md   # the whole product
    scripts/mutate.py framework/core/archive.cpp --jobs 4 --timeout 120
    scripts/mutate.py --list scene/sphere.cpp # the mutants, nothing run
    scripts/mutate.py --survivors             # only the last run's survivors
    scripts/mutate.py -R view_ --sample 20    # 20 random mutants, chosen tests
"""

import argparse
import dataclasses
import fnmatch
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

import mutatecoverage

ROOT = Path(__file__).resolve().parent.parent
EQUIVALENT_FILE = ROOT / "scripts" / "mutate-equivalent.txt"
SAME_OBJECT = "compiles to the same object code"

# The files mutated when none are named, each with the tests that concern it
# under --no-coverage, fastest and most telling first. "test:filter" runs only
# the GoogleTest cases the filter names (GTEST_FILTER); the first failing test
# ends the mutant.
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
    "framework/ui/application/application.cpp": [
        "app_startup_test", "quality_hostile_app_test:OddFiles.*:OpeningOddFiles.*", "ui_shell_test",
        "quality_leak_test:Leaks.*"],
    "framework/core/fileattributes.cpp": ["core_documentio_test:SaveKeeps.*"],
    "framework/core/recoverystore.cpp": ["core_recoverystore_test", "ui_second_document_type_test", "app_recovery_test"],
    "framework/ui/windows/windowarranger.cpp": ["ui_workspace_test", "app_startup_test:Startup.*"],
    "framework/ui/desktop/recoverycopies.cpp": ["ui_second_document_type_test", "app_recovery_test"],
    "framework/ui/application/commandline.cpp": ["app_commandline_test", "ui_second_document_type_test"],
    "framework/ui/documents/view.cpp": [
        "ui_second_document_type_test", "view_navigation_test", "view_picking_test", "view_keyboard_test",
        "app_startup_test"],
    "framework/ui/documents/documentview.cpp": [
        "ui_second_document_type_test", "view_navigation_test", "app_startup_test"],
    "framework/ui/documents/recentfiles.cpp": [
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
    "framework/ui/controls/controllabels.cpp": ["dialog_access_test", "ui_atspi_test"],
    "framework/ui/application/displaycheck.cpp": ["app_commandline_test"],
    "framework/ui/controls/controlwidgets.cpp": ["dialog_access_test", "dialog_framework_test", "sphereprop_dialog_test"],
    "tools/gltfscene.cpp": ["tools_gltfscene_test", "tools_export_test", "tools_exportview_test"],
    "tools/gltfwriter.cpp": ["tools_gltfscene_test", "tools_export_test", "tools_outputnodes_test"],
    "tools/solidsphere.cpp": ["tools_solidsphere_test", "tools_gltfscene_test"],
}

# Lines never mutated: assertions and trace output exist in Debug builds only.
SKIP_LINE = re.compile(r"\b(FW_ASSERT|FW_TRACE|assert|static_assert|Q_ASSERT|qDebug|qWarning)\b")
CONTROL = re.compile(r"^(?:\}\s*)?(if|for|while|else\s+if)\s*\(")
CALL = re.compile(r"^(?:::)?[A-Za-z_~][\w]*(?:(?:::|\.|->)[A-Za-z_~][\w]*)*\s*\(.*\)\s*;$")
NOT_CALLS = {"return", "delete", "throw", "sizeof", "case", "goto", "co_return", "new"}
# A test that takes this many times as long as unmutated (in the baseline,
# under the run's own load), and at least this many seconds, is taken to hang
# (an endless loop, say): the mutant is killed.
SLOW_TEST_FACTOR = 4
SLOW_TEST_FLOOR = 10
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
    first: int = 0     # where the statement the line belongs to begins (1-based)
    status: str = ""   # killed, timeout, survived, not covered, equivalent, build-failed
    detail: str = ""
    seconds: float = 0.0          # building and testing it
    build_seconds: float = 0.0
    groups: list = dataclasses.field(default_factory=list)   # the tests it runs (Copy.run_groups)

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


def statement_start(masked, index):
    """The index of the line that the statement on line `index` begins on:
    earlier lines are part of it while they end in neither ; { } nor :, and
    are no preprocessor line nor the whole head of a control statement."""
    first = index
    k = index - 1
    while k >= 0 and index - k <= 20:
        code = masked[k].strip()
        if not code:
            k -= 1
            continue
        head = CONTROL.match(code) and code.count("(") == code.count(")")
        if code.startswith("#") or code[-1] in ";{}:" or head or re.search(r"\belse$", code):
            break
        first = k
        k -= 1
    return first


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
            first = statement_start(masked, number - 1) + 1
            for s, e, replacement, kind in spans:
                text = line[:s] + replacement + line[e:]
                mutants.append(Mutant(rel, number, line.strip(), text.strip(), text, kind, near, first))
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


def ninja_hash(command):
    """The hash ninja keeps of a command in its log (MurmurHash64A)."""
    m, mask, r = 0xc6a4a7935bd1e995, (1 << 64) - 1, 47
    h = (0xDECAFBADDECAFBAD ^ (len(command) * m)) & mask
    whole = len(command) - len(command) % 8
    for i in range(0, whole, 8):
        k = (int.from_bytes(command[i:i + 8], "little") * m) & mask
        k = ((k ^ (k >> r)) * m) & mask
        h = ((h ^ k) * m) & mask
    if whole < len(command):
        h = ((h ^ int.from_bytes(command[whole:], "little")) * m) & mask
    h = ((h ^ (h >> r)) * m) & mask
    return h ^ (h >> r)


def clone_copy(seed, target):
    """Makes `target` (a folder with src/ and build/) a copy of `seed` that
    needs no rebuilding: every file is copied with the seed's folder name
    replaced by the target's (of the same length), file times kept, and the
    build log's command hashes made again for the new paths, so that ninja
    finds every output up to date."""
    old, new = str(seed).encode(), str(target).encode()
    if len(old) != len(new):
        raise ValueError(f"{seed} and {target} differ in length")
    out = subprocess.run(["ninja", "-C", str(seed / "build"), "-t", "compdb"], check=True, capture_output=True).stdout
    command_of = {ninja_hash(e["command"].encode()): e["command"].encode() for e in json.loads(out)}
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(seed, target, symlinks=True)
    for folder, dirs, names in os.walk(target):
        for name in dirs + names:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                link = os.readlink(path).encode()
                if old in link:
                    os.unlink(path)
                    os.symlink(link.replace(old, new).decode(), path)
            elif name in names and name != ".ninja_log":
                with open(path, "rb") as f:
                    data = f.read()
                if old in data:
                    times = os.stat(path)
                    with open(path, "wb") as f:
                        f.write(data.replace(old, new))
                    os.utime(path, ns=(times.st_atime_ns, times.st_mtime_ns))
    log = target / "build" / ".ninja_log"
    if log.exists():
        times = os.stat(log)
        lines = log.read_bytes().split(b"\n")
        for k, line in enumerate(lines[1:], start=1):
            parts = line.split(b"\t")
            if len(parts) == 5:
                command = command_of.get(int(parts[4], 16))
                parts[3] = parts[3].replace(old, new)
                if command is not None:
                    parts[4] = format(ninja_hash(command.replace(old, new)), "x").encode()
                lines[k] = b"\t".join(parts)
        log.write_bytes(b"\n".join(lines))
        os.utime(log, ns=(times.st_atime_ns, times.st_mtime_ns))


class Stopped(Exception):
    pass


class Broken(Exception):
    """A worker copy that no longer builds or runs its tests unmutated."""


# The words with which ctest says it could not run a test at all: the copy is
# broken, no test noticed anything.
# (Every test runs under setsid, which says so itself when the program is gone.)
NOT_RUN = re.compile(r"\*\*\*Not Run|Could not find executable|Unable to find executable|No tests were found|"
                     r"setsid: failed to execute")


class Copy:
    """A copy of the tree (src/) with its own Debug build (build/)."""

    def __init__(self, path, build_jobs, stop):
        self.dir = path
        self.src = path / "src"
        self.build = path / "build"
        self.build_jobs = build_jobs
        self.stop = stop
        self.proc = None
        self.lock = threading.Lock()
        self.objects = {}
        self.object_paths = {}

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
        """Brings the copy level with the tree and configures its build."""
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
            raise RuntimeError(f"{self.dir.name}: cmake failed:\n{out}")

    def programs_of(self, test):
        """The programs in the build that a test's command runs."""
        if not hasattr(self, "programs"):
            self.programs = test_programs(self.build)
        return self.programs.get(test, [])

    def build_targets(self, targets, timeout):
        return self.run(["cmake", "--build", str(self.build), "--target", *sorted(targets), "--",
                         f"-j{self.build_jobs}"], timeout)

    def object_of(self, rel):
        """The object file the build makes of a source file (from the
        compile database), or None."""
        if rel not in self.object_paths:
            self.object_paths[rel] = None
            for entry in json.loads((self.build / "compile_commands.json").read_text()):
                if Path(entry["file"]) != self.src / rel:
                    continue
                if "output" in entry:
                    self.object_paths[rel] = Path(entry["directory"]) / entry["output"]
                else:
                    m = re.search(r"\s-o\s+(\S+)", entry.get("command", ""))
                    if m:
                        self.object_paths[rel] = Path(entry["directory"]) / m.group(1)
                break
        return self.object_paths[rel]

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

    def run_groups(self, groups, timeout):
        """Runs groups of tests in order until one fails: (outcome, test),
        outcome one of passed, failed, timeout. A group is (ctest name,
        GoogleTest filter or None, seconds it took unmutated or None); a
        group taking four times as long as unmutated (and at least half a
        minute) counts as hanging. Raises Broken when ctest could not run a
        test at all."""
        deadline = time.monotonic() + timeout
        for name, gfilter, usual in groups:
            gone = [p for p in self.programs_of(name) if not os.access(p, os.X_OK)]
            if gone:
                raise Broken(f"{self.dir.name}: {name} has no program {gone[0]}")
            left = deadline - time.monotonic()
            if left <= 1:
                return "timeout", name
            if usual is not None:
                left = min(left, max(SLOW_TEST_FLOOR, SLOW_TEST_FACTOR * usual))
            env = dict(os.environ, VELTRANE_MUTATION="1", GTEST_FAIL_FAST="1")
            env.pop("GTEST_FILTER", None)
            if gfilter:
                env["GTEST_FILTER"] = gfilter
            status, out, timed_out = self.run(
                ["ctest", "--test-dir", str(self.build), "-R", f"^{re.escape(name)}$", "--timeout",
                 str(int(left)), "--output-on-failure"], left + 30, env)
            if timed_out or "***Timeout" in out:
                return "timeout", name
            if NOT_RUN.search(out) or any(not os.access(p, os.X_OK) for p in self.programs_of(name)):
                why = NOT_RUN.search(out)
                raise Broken(f"{self.dir.name}: ctest could not run {name}: {why.group() if why else 'gone'}")
            if status != 0:
                return "failed", name
        return "passed", ""


class Worker(Copy):
    def __init__(self, index, work, build_jobs, stop):
        super().__init__(work / f"worker-{index:02d}", build_jobs, stop)
        self.index = index

    def recreate(self, seed, files):
        """Makes the copy again from the seed, which is never mutated."""
        clone_copy(seed.dir, self.dir)
        self.object_paths = {}
        self.__dict__.pop("programs", None)
        self.remember_objects(files)


# ---------------------------------------------------------------- the run

def ctest_names(build, args):
    out = subprocess.run(["ctest", "--test-dir", str(build), "--show-only=json-v1", *args],
                         check=True, capture_output=True).stdout
    return json.loads(out)["tests"]


def test_programs(build):
    """Each test's programs in the build folder: those its command names,
    read from the test files CMake writes (they name them before they exist)."""
    commands = {}
    for testfile in build.rglob("CTestTestfile.cmake"):
        for m in re.finditer(r'add_test\(\[=\[(.*?)\]=\]\s+(.*)\)\s*$', testfile.read_text(), re.M):
            words = re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(2))
            commands[m.group(1)] = [w for w in words if w.startswith(str(build) + "/")]
    return commands


def targets_of(build, names):
    """The build targets the tests run: the programs in their commands."""
    commands = test_programs(build)
    wanted = {n.partition(":")[0] for n in names}
    missing = wanted - commands.keys()
    if missing:
        sys.exit(f"no such test: {', '.join(sorted(missing))}")
    return {Path(arg).name for n in wanted for arg in commands[n]}


def filter_matches(gfilter, case):
    """Whether a GoogleTest filter (positive patterns, then -negative ones)
    selects the case."""
    positive, _, negative = gfilter.partition("-")
    pos = [p for p in positive.split(":") if p] or ["*"]
    neg = [p for p in negative.split(":") if p]
    return any(fnmatch.fnmatchcase(case, p) for p in pos) and not any(fnmatch.fnmatchcase(case, p) for p in neg)


def groups_of_units(coverage, ids):
    """The units as groups of one ctest test each (its cases in one filter,
    or none when the whole test is one unit), the quickest first."""
    by_test = {}
    for i in ids:
        test, case = coverage.units[i]
        cases, seconds = by_test.get(test, (set(), 0.0))
        cases = None if cases is None or case is None else cases | {case}
        by_test[test] = (cases, seconds + coverage.seconds[i])
    groups = [(test, ":".join(sorted(cases)) if cases else None, seconds)
              for test, (cases, seconds) in by_test.items()]
    return sorted(groups, key=lambda g: (g[2], g[0]))


def groups_of_entries(entries):
    """The groups of a list of "test" or "test:filter" entries, in order."""
    return [(e.partition(":")[0], e.partition(":")[2] or None, None) for e in entries]


def load_average():
    return " ".join(f"{v:.1f}" for v in os.getloadavg())


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("files", nargs="*", help="source files, relative to the tree (default: %(default)s)",
                    default=list(DEFAULT_TESTS))
    ap.add_argument("--all", action="store_true", help="every source file of the product")
    ap.add_argument("--jobs", "-j", type=int, default=4, help="worker copies run side by side (default 4)")
    ap.add_argument("--timeout", type=float, default=300,
                    help="seconds of testing per mutant; a mutant that takes longer counts as killed (timeout)")
    ap.add_argument("--build-timeout", type=float, default=900, help="seconds of building per mutant")
    ap.add_argument("--tests", help="comma-separated ctest names (name:gtest-filter allowed) for every file; with "
                                    "the coverage map, those of their cases that execute a mutant's line")
    ap.add_argument("-R", dest="regex", help="the ctest tests whose names match, for every file")
    ap.add_argument("-L", dest="label", help="the ctest tests with this label, for every file")
    ap.add_argument("--full", action="store_true", help="the whole suite for every file")
    ap.add_argument("--no-coverage", action="store_true",
                    help="run every chosen test for every mutant (by default only those that execute its line)")
    ap.add_argument("--coverage-dir", default=str(ROOT / "build" / "coverage"),
                    help="the coverage build and its map (default build/coverage)")
    ap.add_argument("--coverage-jobs", type=int, default=min(8, os.cpu_count() or 4),
                    help="tests run side by side to make the coverage map (default 8)")
    ap.add_argument("--table", help="write the table per file and the survivors into this Markdown file "
                                    "(rows of other files already there are kept)")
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

    if args.all:
        args.files = [f for f in tree_files() if f.endswith(".cpp") and mutatecoverage.is_product(f)]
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

    started = time.monotonic()
    tree = tree_files()
    work.mkdir(parents=True, exist_ok=True)
    for stale in work.glob("worker-[0-9]"):
        shutil.rmtree(stale, ignore_errors=True)   # the copies of an earlier runner, one per job
    stop = threading.Event()
    seed = Copy(work / "seed-tree", os.cpu_count() or 4, stop)

    def on_signal(signum, _frame):
        stop.set()
        seed.kill()
        for w in workers:
            w.kill()
    workers = []
    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGTERM, on_signal)

    def log(text):
        print(f"mutate: {text}", flush=True)

    # Which tests each mutant runs: by default those of the coverage map
    # that execute its statement, among the chosen ones; else every chosen
    # test of its file, in the order given.
    explicit = [t.strip() for t in args.tests.split(",") if t.strip()] if args.tests else None
    coverage = None
    if not args.no_coverage:
        try:
            coverage, made = mutatecoverage.load_or_make(ROOT, Path(args.coverage_dir), tree, args.coverage_jobs,
                                                         args.timeout, log)
        except RuntimeError as e:
            print(f"mutate: {e}", file=sys.stderr)
            return 1
        log(f"coverage map of {len(coverage.units)} units {'made' if made else 'read'} "
            f"({Path(args.coverage_dir) / 'mutate-coverage.json'})")
        failing = [mutatecoverage.unit_name(*u) for u, ok in zip(coverage.units, coverage.passed) if not ok]
        if failing:
            log(f"failed in the coverage build (the lines they ran still count; the baseline below runs them "
                f"unmutated): {', '.join(failing)}")
        chosen = None
        if args.regex or args.label:
            sel = (["-R", args.regex] if args.regex else []) + (["-L", args.label] if args.label else [])
            chosen = {t["name"] for t in ctest_names(Path(args.coverage_dir), sel)}

        def candidate(unit):
            test, case = unit
            if chosen is not None and test not in chosen:
                return False
            if explicit is not None:
                return any(e.partition(":")[0] == test and (not e.partition(":")[2] or not case
                                                             or filter_matches(e.partition(":")[2], case))
                           for e in explicit)
            return True
        usable = [candidate(u) for u in coverage.units]
        wholes = sorted({u[0] for u, ok in zip(coverage.units, usable) if ok})
        for m in mutants:
            ids = coverage.units_for(m.file, m.first, m.line)
            if ids is None:
                m.groups = groups_of_entries(wholes)
                continue
            m.groups = groups_of_units(coverage, [i for i in sorted(ids) if usable[i]])
            if not m.groups and not m.status:
                m.status = "not covered"
    decided_early = sum(1 for m in mutants if m.status == "not covered")

    runnable = [m for m in mutants if not m.status or (args.check_equivalent and m.status == "equivalent")]
    if coverage is not None:
        runnable = [m for m in runnable if m.groups]
    jobs = max(1, min(args.jobs, len(runnable) or 1))
    build_jobs = max(2, (os.cpu_count() or 4) // jobs)
    workers.extend(Worker(k, work, build_jobs, stop) for k in range(jobs))
    log(f"{len(mutants)} mutants in {len(files)} files, {decided_early} not covered by any test, "
        f"{len(runnable)} to run, {jobs} workers in {work}")
    if not runnable:
        report(files, mutants, equivalents, work, time.monotonic() - started, args, complete=True)
        return 3 if any(m.status in ("survived", "not covered") for m in mutants) else 0

    # The seed: a copy of the tree, built once, never mutated; every worker
    # is a copy of it that needs no rebuilding, and a broken worker is made
    # again from it.
    build0 = seed.build
    try:
        seed.prepare(tree)
    except (RuntimeError, Stopped) as e:
        print(f"mutate: {e}", file=sys.stderr)
        return 1
    if coverage is None:
        tests_of = {}
        for f in files:
            if explicit:
                tests_of[f] = explicit
            elif args.regex or args.label or args.full or f not in DEFAULT_TESTS:
                sel = (["-R", args.regex] if args.regex else []) + (["-L", args.label] if args.label else [])
                tests_of[f] = [t["name"] for t in ctest_names(build0, sel)]
            else:
                tests_of[f] = DEFAULT_TESTS[f]
        for m in runnable:
            m.groups = groups_of_entries(tests_of[m.file])
    all_tests = sorted({g[0] for m in runnable for g in m.groups})
    targets = targets_of(build0, all_tests)
    targets_cache = {}

    def targets_for_tests(names):
        names = frozenset(names)
        if names not in targets_cache:
            targets_cache[names] = targets_of(build0, names)
        return targets_cache[names]

    log(f"building the seed copy ({len(targets)} programs)")
    try:
        status, out, _ = seed.build_targets(targets, args.build_timeout * 4)
    except Stopped:
        return 130
    if status != 0:
        print(f"mutate: the unmutated tree does not build:\n{out[-4000:]}", file=sys.stderr)
        return 1
    errors = []

    def on_every_worker(step):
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

    def clone(w):
        try:
            w.recreate(seed, files)
        except Exception as e:  # noqa: BLE001 - reported below
            errors.append(f"{w.dir.name}: could not be copied: {e}")
    if not on_every_worker(clone):
        return 1
    log(f"{jobs} worker copies made ({time.monotonic() - started:.0f} s so far)")

    # The baseline: every test any mutant runs, once, unmutated, spread over
    # the workers; each must pass. It also proves every copy sound.
    needed = {}
    for m in runnable:
        for name, gfilter, seconds in m.groups:
            cases, total = needed.get(name, (set(), 0.0))
            needed[name] = (None if cases is None or gfilter is None else cases | set(gfilter.split(":")),
                            max(total, seconds or 0.0))
    baseline = sorted(((n, ":".join(sorted(c)) if c else None, None) for n, (c, _) in needed.items()),
                      key=lambda g: -needed[g[0]][1])
    bqueue = list(baseline)
    usual = {}

    def run_baseline(w):
        while not stop.is_set():
            with qlock:
                if not bqueue:
                    return
                group = bqueue.pop(0)
            begun = time.monotonic()
            try:
                outcome, test = w.run_groups([group], args.timeout * 4)
            except Stopped:
                return
            except Broken as e:
                errors.append(str(e))
                return
            usual[group[0]] = time.monotonic() - begun
            if outcome != "passed":
                errors.append(f"mutate: without any mutant, {test} {outcome} in {w.dir.name}: fix the suite first")
                stop.set()
                return
    qlock = threading.Lock()
    log(f"baseline: {len(baseline)} tests, unmutated")
    if not on_every_worker(run_baseline):
        return 1
    log(f"baseline passed ({time.monotonic() - started:.0f} s so far, load {load_average()})")

    queue = list(runnable)
    originals = {f: (ROOT / f).read_bytes() for f in files}
    attempts = {}
    done = [0]
    run_begun = time.monotonic()

    def build_or_blame(w, m, path, original, targets):
        """Builds; None when it built, else why not. A failure that names no
        line of the mutated file is checked on the unmutated copy: if that
        fails too, the copy is broken, not the mutant."""
        begun = time.monotonic()
        status, out, timed_out = w.build_targets(targets, args.build_timeout)
        m.build_seconds += time.monotonic() - begun
        if status == 0 and not timed_out:
            return None
        if not timed_out and f"{m.file}:" not in out:
            path.write_bytes(original)
            again, again_out, _ = w.build_targets(targets, args.build_timeout)
            if again != 0:
                raise Broken(f"{w.dir.name}: the unmutated copy no longer builds: {first_error(again_out)}")
        return "build timed out" if timed_out else first_error(out)

    def plant_and_test(w, m, path, original):
        """The mutated file is in place: compiles it, then builds and runs
        each group of tests in turn (the quickest first), linking only what
        the next group runs, until one fails."""
        obj = w.object_of(m.file)
        if obj is not None:
            failure = build_or_blame(w, m, path, original, [os.path.relpath(obj, w.build)])
            if failure:
                return "build-failed", failure
            if w.same_object(m.file):
                return "equivalent", SAME_OBJECT
        deadline = time.monotonic() + args.timeout
        built = set()
        for group in likeliest_first(m):
            need = targets_for_tests([group[0]]) - built
            if need:
                failure = build_or_blame(w, m, path, original, need)
                if failure:
                    return "build-failed", failure
                built |= need
            # How long it may take: as long as its test took in the baseline
            # (all the cases any mutant runs of it, so never less than its own).
            name, gfilter, seconds = group
            outcome, test = w.run_groups([(name, gfilter, usual.get(name, seconds))], deadline - time.monotonic())
            with qlock:
                tally = kills.setdefault((m.file, group[0]), [0, 0])
                tally[0] += outcome != "passed"
                tally[1] += 1
            if outcome != "passed":
                return {"failed": "killed", "timeout": "timeout"}[outcome], test
        return "survived", ""

    kills = {}   # (file, test) -> [mutants of the file it killed, mutants it ran for]

    def likeliest_first(m):
        """The mutant's groups, those expected to kill it soonest first: the
        seconds a group takes over the share of the file's mutants its test
        killed so far (a half before any ran)."""
        def expected(group):
            with qlock:
                killed, tried = kills.get((m.file, group[0]), (0, 0))
            return max(group[2] or 0.0, 0.05) * (tried + 2) / (killed + 1)
        return sorted(m.groups, key=expected)

    def work_on(w):
        while not stop.is_set():
            with qlock:
                if not queue:
                    return
                m = queue.pop(0)
            path = w.src / m.file
            original = originals[m.file]
            lines = original.decode("utf-8").split("\n")
            lines[m.line - 1] = m.text
            try:
                path.write_bytes("\n".join(lines).encode("utf-8"))
                begun = time.monotonic()
                m.status, m.detail = plant_and_test(w, m, path, original)
                m.seconds = time.monotonic() - begun
            except Stopped:
                m.status = ""
                return
            except Broken as e:
                # Never a kill: the mutant goes back to the queue and the copy
                # is made again from the seed.
                path.write_bytes(original)
                attempts[m.key()] = attempts.get(m.key(), 0) + 1
                print(f"mutate: {e}; {w.dir.name} is made again", flush=True)
                try:
                    w.recreate(seed, files)
                except Exception as again:  # noqa: BLE001 - a worker that cannot be made ends the run
                    errors.append(f"{w.dir.name}: could not be made again: {again}")
                    stop.set()
                    return
                with qlock:
                    if attempts[m.key()] < 2:
                        queue.insert(0, m)
                        continue
                m.status, m.detail = "build-failed", f"the copy broke twice: {e}"
            except Exception as e:  # noqa: BLE001 - a broken runner ends the run
                errors.append(f"{w.dir.name}: {e}")
                stop.set()
                return
            finally:
                path.write_bytes(original)
            with qlock:
                done[0] += 1
                was = ("  (recorded as equivalent!)"
                       if equivalence(equivalents, m) is not None and m.status != "survived" else "")
                print(f"[{done[0]}/{len(runnable)}] {m.status:<12} {m.show()}"
                      f"{'  [' + m.detail + ']' if m.detail and m.status != 'build-failed' else ''}"
                      f"  {m.seconds:.1f} s{was}", flush=True)

    threads = [threading.Thread(target=work_on, args=(w,)) for w in workers]
    for t in threads:
        t.start()
    for t in threads:
        while t.is_alive():
            t.join(0.2)
    for m in runnable:
        if equivalence(equivalents, m) is not None and m.status == "survived":
            m.status, m.detail = "equivalent", equivalence(equivalents, m)

    ran = [m for m in runnable if m.status and m.seconds]
    if ran:
        per = sorted(m.seconds for m in ran)
        log(f"{len(ran)} mutants built and tested in {(time.monotonic() - run_begun) / 60:.1f} min by {jobs} "
            f"workers: {sum(per) / len(per):.1f} s each on average (median {per[len(per) // 2]:.1f} s, "
            f"longest {per[-1]:.1f} s; building {sum(m.build_seconds for m in ran) / len(ran):.1f} s), "
            f"load {load_average()}")
    report(files, mutants, equivalents, work, time.monotonic() - started, args, complete=not stop.is_set())
    if errors:
        print("\n".join(errors), file=sys.stderr)
        return 1
    if stop.is_set():
        print("mutate: interrupted; the tree was never touched and the copies are restored", file=sys.stderr)
        return 130
    return 3 if any(m.status in ("survived", "not covered") for m in mutants) else 0


def first_error(out):
    for line in out.split("\n"):
        if "error:" in line:
            return line.strip()[:200]
    return out.strip().split("\n")[-1][:200] if out.strip() else "build failed"


# ---------------------------------------------------------------- the report

SAME = lambda m: m.status == "equivalent" and m.detail == SAME_OBJECT  # noqa: E731
TABLE_HEADER = ("file", "planted", "killed", "equivalent", "not covered", "left", "not built", "not run",
                "killed of the rest")


def table_rows(files, mutants):
    """One row per file and a total: planted, killed (timeouts included),
    equivalent (recorded or the same object code), not covered (no test
    executes the line), left (executed, and no test noticed), not built,
    not run, and the kills over the mutants that are neither equivalent nor
    not built."""
    rows = []
    for f in files + ["total"]:
        ms = [m for m in mutants if f in ("total", m.file)]
        count = lambda *s: sum(1 for m in ms if m.status in s)  # noqa: E731
        killed = count("killed", "timeout")
        rest = killed + count("survived", "not covered")
        rows.append((f, len(ms), killed, count("equivalent"), count("not covered"), count("survived"),
                     count("build-failed"), count(""), f"{100 * killed / rest:.0f}%" if rest else "-"))
    return rows


def write_table(path, files, mutants, minutes, jobs):
    """The table per file and the survivors, in a Markdown file: the rows and
    survivors of the files of this run replace theirs, those of other files
    already there are kept."""
    path = Path(path)
    old = path.read_text(encoding="utf-8") if path.exists() else ""
    kept_rows, kept_survivors = {}, {}
    for m in re.finditer(r"^\| `([^`]+)` \|(.*)$", old, re.M):
        kept_rows[m.group(1)] = m.group(0)
    for m in re.finditer(r"^### `([^`]+)`\n(.*?)(?=^### |\Z)", old, re.M | re.S):
        kept_survivors[m.group(1)] = m.group(0).rstrip() + "\n"
    run = time.strftime("%Y-%m-%d") + f", {jobs} jobs, {minutes:.0f} min, load {load_average()}"
    for row in table_rows(files, mutants)[:-1]:
        kept_rows[row[0]] = "| `" + row[0] + "` | " + " | ".join(str(v) for v in row[1:]) + f" | {run} |"
        lines = [f"### `{row[0]}`", ""]
        for status, word in (("survived", "left"), ("not covered", "not covered"), ("build-failed", None)):
            for m in (m for m in mutants if m.file == row[0] and m.status == status):
                if word:
                    lines.append(f"- {word}: `{m.file}:{m.line}` `{m.before}` → `{m.after}` ({m.kind})")
        kept_survivors[row[0]] = "\n".join(lines) + "\n" if len(lines) > 2 else ""
    # The total, from the rows kept and made.
    sums = [0] * 7
    for line in kept_rows.values():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        for k in range(7):
            sums[k] += int(cells[1 + k])
    rest = sums[1] + sums[3] + sums[4]
    score = f"{100 * sums[1] / rest:.0f}%" if rest else "-"
    total = "| **total** | " + " | ".join(str(v) for v in sums) + f" | {score} |  |"
    text = [
        "# Mutation testing",
        "",
        "Written by `scripts/mutate.py --table docs/mutation.md`: for each product file, how many small faults",
        "(mutants) were planted, how many a test noticed (killed), how many no input can tell from the program",
        "(equivalent: recorded with a reason in `scripts/mutate-equivalent.txt`, or compiled to the same object",
        "code), how many sit on a line no test executes (not covered), how many a test executes and none",
        "noticed (left), and how many did not compile (not built). \"Killed of the rest\" is killed over",
        "planted less equivalent, not built and not run. Each survivor below is to be killed by a test or",
        "recorded as equivalent with the reason no input can tell it apart.",
        "",
        "| " + " | ".join(TABLE_HEADER) + " | run |",
        "|" + "---|" * (len(TABLE_HEADER) + 1),
        *[kept_rows[f] for f in sorted(kept_rows)],
        total,
        "",
        "## Survivors",
        "",
    ]
    for f in sorted(kept_survivors):
        if kept_survivors[f]:
            text.append(kept_survivors[f])
    path.write_text("\n".join(text).rstrip() + "\n", encoding="utf-8")


def write_finished_rows(path, files, mutants, minutes, jobs):
    """Writes the rows of the files every mutant of which was decided, also
    when the run was stopped part way, so that a long run can be taken a few
    files at a time; returns those files."""
    finished = [f for f in files if all(m.status for m in mutants if m.file == f)]
    if finished:
        write_table(path, finished, [m for m in mutants if m.file in finished], minutes, jobs)
    return finished


def report(files, mutants, equivalents, work, seconds, args, complete):
    survivors = [m for m in mutants if m.status == "survived"]
    uncovered = [m for m in mutants if m.status == "not covered"]
    wrongly = [m for m in mutants if equivalence(equivalents, m) is not None and m.status in ("killed", "timeout")]
    if uncovered:
        print("\nnot covered (no test executes the line):")
        for m in uncovered:
            print(f"  {m.show()}")
    if survivors:
        print("\nsurvivors (tests execute the line, none noticed):")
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
    rows = table_rows(files, mutants)
    widths = [max(len(str(r[i])) for r in rows + [TABLE_HEADER]) for i in range(len(TABLE_HEADER))]
    print()
    for r in [TABLE_HEADER] + rows:
        print("  ".join(str(v).ljust(w) if i == 0 else str(v).rjust(w) for i, (v, w) in enumerate(zip(r, widths))))
    same = sum(1 for m in mutants if SAME(m))
    timeouts = sum(1 for m in mutants if m.status == "timeout")
    print(f"(killed includes {timeouts} timeouts, equivalent {same} of the same object code; \"killed of the rest\" "
          f"leaves out equivalents, mutants not built and not run; {seconds / 60:.1f} min)")
    if args.table:
        finished = write_finished_rows(args.table, files, mutants, seconds / 60, args.jobs)
        if finished:
            print(f"table written to {args.table}" + ("" if complete else f" for the {len(finished)} files finished"))
    if complete:
        # Survivors of mutants not run this time stay on the list.
        last = work / "survivors.json"
        ran = {m.key() for m in mutants if m.status}
        kept = [tuple(k) for k in json.loads(last.read_text())] if last.exists() else []
        keys = [k for k in kept if k not in ran] + [m.key() for m in survivors + uncovered]
        last.write_text(json.dumps([list(k) for k in dict.fromkeys(keys)], indent=1))
        if survivors or uncovered:
            print(f"\nRecords for {EQUIVALENT_FILE.relative_to(ROOT)}, for the survivors that truly cannot be "
                  "told apart (kill the others with a test):")
            for m in survivors + uncovered:
                print(record_of(m))


if __name__ == "__main__":
    sys.exit(main())
