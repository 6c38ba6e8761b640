#!/usr/bin/python3
"""The documents a newcomer reads: the README's first screen (its size, its line widths, the two
commands, its pictures and links there), one spelling of micro-seconds in the README and docs/,
and the measured figures, each table of them marked with the commit it was measured at, at most
one change of the program ago.

usage: docs_test.py SOURCE_DIR [unittest arguments: a class to run]
"""
import datetime
import glob
import os
import re
import subprocess
import sys
import unittest

SOURCE = sys.argv[1]
README = os.path.join(SOURCE, 'README.md')
DOCUMENTS = [README] + sorted(glob.glob(os.path.join(SOURCE, 'docs', '*.md')))
# The documents whose every table is a table of measured figures.
EVIDENCE = [os.path.join(SOURCE, 'docs', name) for name in ['performance.md', 'reliability.md']]
# The scripts that print figures.
SCRIPTS = ['./run-bench', './run-long-run', './run-fuzz']
# What changes the program: its sources, its tools, the page, and the CMake files that build them
# (those within these folders, and the top's with the presets); the tests', the benchmarks' and
# the install's own CMake files build no part of it.
PROGRAM = ['src', 'tools', 'web', 'CMakeLists.txt', 'CMakePresets.json', ':(glob)*.cmake']
MARKER = re.compile(r'Measured on (\S+) at commit (\S+) by (\S+)(.*)\.')


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def shown(path):
    return os.path.relpath(path, SOURCE)


def git(*argv):
    return subprocess.run(['git', '-C', SOURCE, *argv], capture_output=True, text=True)


class Readme(unittest.TestCase):
    def test_its_first_screen_is_short_and_narrow(self):
        text = read(README)
        self.assertLess(len(text.encode('utf-8')), 15 * 1024)
        wide = [(n, len(line)) for n, line in enumerate(text.splitlines(), 1) if len(line) > 100]
        self.assertFalse(wide, f'lines over 100 characters, (line, characters): {wide}')

    def test_the_two_commands_and_what_it_shows_are_there(self):
        text = read(README)
        for command in ['./run', './run-tests']:
            self.assertIn(f'\n    {command}\n', text)
        # Every picture and every document it names, in the tree.
        named = re.findall(r'<img src="([^"]+)"', text) + re.findall(r'\]\(([^)#:]+)\)', text)
        self.assertGreaterEqual(len([n for n in named if n.startswith('screenshots/')]), 2)
        for name in named:
            self.assertTrue(os.path.exists(os.path.join(SOURCE, name)), name)


class Units(unittest.TestCase):
    def test_one_spelling_of_micro_seconds(self):
        # µ as the micro sign (U+00B5), as the README writes it; not 'us', the Greek mu or words.
        # (Matched as written: under IGNORECASE the Greek mu would match the micro sign too.)
        other = re.compile(r'\d\s*(?:us|usec|\u03bcs|[Mm]icro-?seconds?)\b|\bus per\b')
        found = []
        for path in DOCUMENTS:
            for n, line in enumerate(read(path).splitlines(), 1):
                found += [f'{shown(path)}:{n}: {m.group(0)}' for m in other.finditer(line)]
        self.assertFalse(found, 'written otherwise than µs:\n' + '\n'.join(found))


class Figures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if git('rev-parse', '--is-inside-work-tree').stdout.strip() != 'true':
            raise unittest.SkipTest('not a git checkout: the figures cannot be dated')

    def test_every_marker_was_printed_at_most_one_program_change_ago(self):
        markers = [(path, n, line) for path in DOCUMENTS
                   for n, line in enumerate(read(path).splitlines(), 1)
                   if line.startswith('Measured on ')]
        for path, n, line in markers:
            with self.subTest(f'{shown(path)}:{n}'):
                match = MARKER.fullmatch(line)
                self.assertIsNotNone(match, f'not a marker: {line}')
                date, commit, script, _ = match.groups()
                measured = datetime.date.fromisoformat(date)
                self.assertRegex(commit, r'^[0-9a-f]{12}$')
                self.assertIn(script, SCRIPTS)
                found = git('rev-parse', '--verify', '--quiet', commit + '^{commit}')
                self.assertEqual(found.returncode, 0,
                                 f'{commit} is not in this clone (CI clones the whole history)')
                self.assertEqual(git('merge-base', '--is-ancestor', commit, 'HEAD').returncode,
                                 0, f'{commit} is not in the history of HEAD')
                committed = datetime.date.fromisoformat(
                    git('show', '-s', '--format=%cs', commit).stdout.strip())
                self.assertLessEqual(committed - measured, datetime.timedelta(days=1),
                                     'measured before its commit was made')
                changes = git('rev-list', '--no-merges', f'{commit}..HEAD', '--',
                              *PROGRAM).stdout.split()
                latest = ', '.join(c[:12] for c in changes[:5])
                self.assertLessEqual(len(changes), 1, f'the program changed in {len(changes)} '
                                     f'commits since {commit}, the latest {latest}')

    def test_every_table_of_figures_carries_a_marker(self):
        for path in EVIDENCE:
            lines = read(path).splitlines()
            in_block = False
            for n, line in enumerate(lines):
                block_starts = line.startswith('```') and not in_block
                in_block ^= line.startswith('```')
                table_starts = (line.startswith('|') and not in_block and
                                (n == 0 or not lines[n - 1].startswith('|')))
                if block_starts or table_starts:
                    with self.subTest(f'{shown(path)}:{n + 1}'):
                        self.assertTrue(n > 0 and MARKER.fullmatch(lines[n - 1]),
                                        'no marker on the line before this table: '
                                        'Measured on DATE at commit HASH by ./SCRIPT ARGS.')


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1] + sys.argv[2:])
