#!/usr/bin/env python3
"""The check of the platform's layers, on the tree as it is and with includes planted: each that
goes the wrong way is refused with the file that made it, however it is spelled; each that goes
the right way, however it is spelled, passes."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK, LAYERS, SOURCES = sys.argv[1:4]

# Where a line is planted, the line ({tree} is the planted tree's src), and why it is refused.
REFUSED = [
    ('platform/models/text/text_screen.cpp', '#include "platform/pc/machine.h"', 'up'),
    ('platform/linux/terminal/terminal.cpp', '#include "platform/linux/window/window_surface.h"',
     'sideways'),
    ('platform/models/keys/key_decoder.cpp', '#include "platform/models/driver/driver_file.h"',
     'sideways among the models'),
    ('platform/pc/machine.cpp', '#include "platform/linux/terminal/signals.h"', 'up from the pc'),
    ('demo.cpp', '#include "platform/pc/machine.h"', 'into the platform from the program'),
    ('observe/hooks.cpp', '#include "platform/linux/terminal/terminal.h"',
     'up from the observation'),
    ('platform/models/text/text_screen.cpp', '#include "../../pc/machine.h"', 'up, relative'),
    ('platform/models/keys/key_decoder.cpp', '#include "./../driver/driver_file.h"',
     'sideways, relative'),
    ('platform/models/text/text_screen.cpp', '#include <platform/pc/machine.h>',
     'up, in angle brackets'),
    ('platform/linux/terminal/terminal.cpp',
     '#include "platform/models/../linux/window/window_surface.h"', 'sideways, through ..'),
    ('platform/models/video/framebuffer.cpp', '#include "{tree}/platform/pc/machine.h"',
     'up, by its absolute path'),
    ('platform/pc/machine.cpp', '  #  /* a */ include /* b */ "../linux/terminal/signals.h"',
     'up, with comments in the directive'),
    ('platform/pc/machine.cpp', '#include \\\n"platform/linux/terminal/signals.h"',
     'up, over two lines'),
    ('platform/models/video/framebuffer.cpp',
     '#define CPOINT_HEADER "platform/pc/machine.h"\n#include CPOINT_HEADER', 'through a macro'),
    ('platform/pc/machine.cpp', '#include "../../demo.h"', 'into the program from the platform'),
    ('platform/pc/console.cpp', '#include <observe/observation.h>',
     'into the observation from the platform'),
    ('observe/hooks.cpp', '#include "../platform/linux/terminal/terminal.h"',
     'up from the observation, relative'),
    ('demo.cpp', '#include <platform/models/text/text_screen.h>',
     'into the platform from the program, in angle brackets'),
    ('platform/models/text/text_screen.cpp', '#include "platform/linux/terminal/not_yet.h"',
     'up, to a header not there'),
]

# Lines that go the right way, however they are spelled, or are no include at all.
PASSED = [
    ('platform/models/text/text_screen.cpp', '#include "cp437.h"', 'its own layer, beside it'),
    ('platform/pc/machine.cpp', '#include "../models/text/text_screen.h"', 'down, relative'),
    ('platform/pc/machine.cpp', '#include <platform/models/video/framebuffer.h>',
     'down, in angle brackets'),
    ('demo.cpp', '#include "platform/../platform/console.h"', "the platform's top, through .."),
    ('observe/hooks.cpp', '#include "../cpoint.h"', 'the lesson, from its observation'),
    ('platform/models/video/framebuffer.cpp', '// #include "platform/pc/machine.h"',
     'a line comment'),
    ('platform/models/video/framebuffer.cpp', '/*\n#include "platform/pc/machine.h"\n*/',
     'a block comment'),
    ('platform/models/video/framebuffer.cpp',
     'const char* kDirective = R"(\n#include "platform/pc/machine.h"\n)";', 'a raw string'),
    ('platform/models/video/framebuffer.cpp',
     "constexpr int kMany = 1'000; // \"\n#include <vector>", 'a digit separator, then the system'),
]


def planted_tree(temp, where, line):
    tree = os.path.join(temp, 'src')
    shutil.copytree(SOURCES, tree)
    with open(os.path.join(tree, where), 'a', encoding='utf-8') as f:
        f.write(line.replace('{tree}', tree) + '\n')
    return tree


def check(source_dir):
    return subprocess.run([sys.executable, CHECK, LAYERS, source_dir], capture_output=True,
                          text=True)


class CheckLayers(unittest.TestCase):
    def test_the_tree_keeps_its_layers(self):
        result = check(SOURCES)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_wrong_way_include_is_refused_however_it_is_spelled(self):
        for where, line, why in REFUSED:
            with self.subTest(where=where, why=why), tempfile.TemporaryDirectory() as temp:
                result = check(planted_tree(temp, where, line))
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(where, result.stdout)

    def test_an_include_through_a_link_is_judged_by_what_it_reaches(self):
        with tempfile.TemporaryDirectory() as temp:
            tree = planted_tree(temp, 'platform/models/text/text_screen.cpp',
                                '#include "machine_link.h"')
            os.symlink(os.path.join(tree, 'platform/pc/machine.h'),
                       os.path.join(temp, 'machine_link.h'))
            os.symlink(os.path.join(temp, 'machine_link.h'),
                       os.path.join(tree, 'platform/models/text/machine_link.h'))
            result = check(tree)
            self.assertEqual(result.returncode, 1, result.stdout)
            self.assertIn('text_screen.cpp includes "machine_link.h", that is src/platform/pc/'
                          'machine.h', result.stdout)

    def test_a_right_way_include_passes_however_it_is_spelled(self):
        for where, line, why in PASSED:
            with self.subTest(where=where, why=why), tempfile.TemporaryDirectory() as temp:
                result = check(planted_tree(temp, where, line))
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1])
