#!/usr/bin/env python3
"""The mutation runner's choice of tests, on a small project made here: each
line is given exactly the GoogleTest cases (and plain test programs) that
execute it, a line none executes none, a line gcov knows nothing of the
tests of its function or file; the map is made again only when a source
changes; a worker copy of a build needs no rebuilding and builds its own
sources, never the seed's."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
import mutate  # noqa: E402
import mutatecoverage  # noqa: E402

CALC = textwrap.dedent("""\
    #include "calc.h"

    namespace {
    constexpr int kStep = 2;
    }

    int twice(int x) {
        static constexpr int kTimes = kStep;
        return x * kTimes;
    }

    int sign(int x) {
        if (x < 0)
            return -1;
        const int limit = kStep *
                          4;
        return x < limit ? 1 : 2;
    }

    int unused(int x) {
        int y = x;
        return y + 1;
    }
    """)

FILES = {
    "CMakeLists.txt": textwrap.dedent("""\
        cmake_minimum_required(VERSION 3.25)
        project(Fixture CXX)
        set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
        find_package(GTest REQUIRED)
        enable_testing()
        add_library(calc STATIC scene/calc.cpp)
        target_include_directories(calc PUBLIC scene)
        add_executable(calc_test tests/calc_test.cpp)
        target_link_libraries(calc_test PRIVATE calc GTest::gtest_main)
        add_test(NAME calc_test COMMAND calc_test)
        add_executable(plain_test tests/plain_test.cpp)
        target_link_libraries(plain_test PRIVATE calc)
        add_test(NAME plain_test COMMAND plain_test)
        """),
    "scene/calc.h": "int twice(int x);\nint sign(int x);\nint unused(int x);\n",
    "scene/calc.cpp": CALC,
    "tests/calc_test.cpp": textwrap.dedent("""\
        #include <gtest/gtest.h>
        #include "calc.h"
        TEST(Twice, Doubles) { EXPECT_EQ(twice(3), 6); }
        TEST(Sign, OfANegative) { EXPECT_EQ(sign(-3), -1); }
        TEST(Sign, OfAPositive) { EXPECT_EQ(sign(3), 1); }
        """),
    "tests/plain_test.cpp": '#include "calc.h"\nint main() { return twice(2) == 4 ? 0 : 1; }\n',
    "docs/notes.md": "Nothing a test runs.\n",
}


def line_of(text, rel="scene/calc.cpp", root=None):
    lines = (Path(root) / rel).read_text().split("\n")
    return next(k for k, line in enumerate(lines, start=1) if line.strip() == text)


class Selection(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.root = Path(cls.tmp.name) / "tree"
        for rel, text in FILES.items():
            (cls.root / rel).parent.mkdir(parents=True, exist_ok=True)
            (cls.root / rel).write_text(text)
        cls.build = cls.root / "build" / "coverage"
        cls.said = []
        cls.map, cls.made = mutatecoverage.load_or_make(cls.root, cls.build, list(FILES), 2, 120, cls.said.append)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def units(self, text, first=None):
        line = line_of(text, root=self.root)
        if first is None:
            masked = mutate.code_mask((self.root / "scene/calc.cpp").read_text().split("\n"))
            first = mutate.statement_start(masked, line - 1) + 1
        ids = self.map.units_for("scene/calc.cpp", first, line)
        return None if ids is None else {mutatecoverage.unit_name(*self.map.units[i]) for i in ids}

    def test_every_case_and_plain_program_is_a_unit_that_passed(self):
        self.assertTrue(self.made)
        self.assertEqual(sorted(mutatecoverage.unit_name(*u) for u in self.map.units),
                         ["calc_test:Sign.OfANegative", "calc_test:Sign.OfAPositive", "calc_test:Twice.Doubles",
                          "plain_test"])
        self.assertTrue(all(self.map.passed), self.said)

    def test_each_line_gets_the_units_that_execute_it(self):
        cases = [
            ("return x * kTimes;", {"calc_test:Twice.Doubles", "plain_test"}),
            # A line gcov has no record of: the units that run its function.
            ("static constexpr int kTimes = kStep;", {"calc_test:Twice.Doubles", "plain_test"}),
            ("return -1;", {"calc_test:Sign.OfANegative"}),
            ("if (x < 0)", {"calc_test:Sign.OfANegative", "calc_test:Sign.OfAPositive"}),
            # The second line of a statement goes with its first.
            ("4;", {"calc_test:Sign.OfAPositive"}),
            # A line no test executes: nothing to run, the mutant is not covered.
            ("return y + 1;", set()),
            ("int y = x;", set()),
            # A constant outside any function: every unit that runs the file.
            ("constexpr int kStep = 2;", {"calc_test:Twice.Doubles", "calc_test:Sign.OfANegative",
                                          "calc_test:Sign.OfAPositive", "plain_test"}),
        ]
        for text, want in cases:
            with self.subTest(line=text):
                self.assertEqual(self.units(text), want)

    def test_a_file_the_coverage_build_never_compiled_is_unknown(self):
        self.assertIsNone(self.map.units_for("scene/other.cpp", 1, 1))

    def test_the_map_is_made_again_only_when_a_source_changes(self):
        files = list(FILES)
        self.assertEqual(mutatecoverage.tree_hash(self.root, files), self.map.data["tree"])
        _, made = mutatecoverage.load_or_make(self.root, self.build, files, 2, 120, self.said.append)
        self.assertFalse(made, "read from the build folder")
        notes = self.root / "docs/notes.md"
        notes.write_text("Edited.\n")
        self.assertEqual(mutatecoverage.tree_hash(self.root, files), self.map.data["tree"], "docs are no source")
        calc = self.root / "scene/calc.cpp"
        calc.write_text(CALC.replace("int y = x;", "int y = x + 0;"))
        try:
            self.assertNotEqual(mutatecoverage.tree_hash(self.root, files), self.map.data["tree"])
            again, made = mutatecoverage.load_or_make(self.root, self.build, files, 2, 120, self.said.append)
            self.assertTrue(made, "made again for the new source")
            line = line_of("return x * kTimes;", root=self.root)
            self.assertEqual(again.units_for("scene/calc.cpp", line, line),
                             self.map.units_for("scene/calc.cpp", line, line))
        finally:
            calc.write_text(CALC)


class WorkerCopy(unittest.TestCase):
    def test_a_copy_needs_no_rebuilding_and_builds_its_own_sources(self):
        with tempfile.TemporaryDirectory() as tmp:
            seed, copy = Path(tmp) / "seed-tree", Path(tmp) / "worker-01"
            for rel, text in FILES.items():
                (seed / "src" / rel).parent.mkdir(parents=True, exist_ok=True)
                (seed / "src" / rel).write_text(text)
            subprocess.run(["cmake", "-S", seed / "src", "-B", seed / "build", "-G", "Ninja"], check=True,
                           capture_output=True)
            subprocess.run(["cmake", "--build", seed / "build"], check=True, capture_output=True)
            mutate.clone_copy(seed, copy)

            def planned():
                out = subprocess.run(["ninja", "-C", copy / "build", "-n"], check=True, capture_output=True,
                                     text=True).stdout
                return [line for line in out.split("\n") if line.startswith("[")]
            self.assertEqual(planned(), [], "the copy is up to date")
            for folder, _, names in os.walk(copy / "build"):
                for name in names:
                    path = Path(folder) / name
                    if not path.is_symlink():
                        self.assertNotIn(str(seed).encode(), path.read_bytes(), f"{path} names the seed")
            # A change to the copy's source rebuilds it (and what links it),
            # from the copy's own file.
            (copy / "src/scene/calc.cpp").write_text(CALC.replace("kStep = 2", "kStep = 3"))
            steps = planned()
            self.assertTrue(any("calc.cpp.o" in s for s in steps), steps)
            subprocess.run(["cmake", "--build", copy / "build"], check=True, capture_output=True)
            run = subprocess.run([copy / "build/plain_test"])
            self.assertEqual(run.returncode, 1, "the copy's program has the copy's change")
            run = subprocess.run([seed / "build/plain_test"])
            self.assertEqual(run.returncode, 0, "the seed's is untouched")


class TableOfAStoppedRun(unittest.TestCase):
    def test_only_files_whose_every_mutant_was_decided_get_their_row(self):
        def mutant(file, status):
            return mutate.Mutant(file=file, line=3, before="a < b", after="a <= b", text="a <= b",
                                 kind="relational", status=status)
        with tempfile.TemporaryDirectory() as tmp:
            table = Path(tmp) / "mutation.md"
            first = [mutant("scene/a.cpp", "killed"), mutant("scene/b.cpp", "survived"),
                     mutant("scene/c.cpp", "killed"), mutant("scene/c.cpp", "")]
            self.assertEqual(mutate.write_finished_rows(table, ["scene/a.cpp", "scene/b.cpp", "scene/c.cpp"],
                                                        first, 1.0, 2), ["scene/a.cpp", "scene/b.cpp"])
            text = table.read_text()
            self.assertIn("| `scene/a.cpp` | 1 | 1 |", text)
            self.assertIn("| `scene/b.cpp` | 1 | 0 |", text)
            self.assertIn("- left: `scene/b.cpp:3`", text)
            self.assertNotIn("scene/c.cpp", text, "a file with a mutant not run yet has no row")
            # A later run of the third file adds its row and keeps the others.
            later = [mutant("scene/c.cpp", "killed"), mutant("scene/c.cpp", "killed")]
            mutate.write_finished_rows(table, ["scene/c.cpp"], later, 1.0, 2)
            text = table.read_text()
            self.assertIn("| `scene/c.cpp` | 2 | 2 |", text)
            self.assertIn("| `scene/a.cpp` | 1 | 1 |", text)
            self.assertIn("| **total** | 4 | 3 |", text)
            self.assertEqual(mutate.write_finished_rows(table, ["scene/d.cpp"], [mutant("scene/d.cpp", "")], 1.0, 2),
                             [])


if __name__ == "__main__":
    unittest.main()
