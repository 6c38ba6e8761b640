#!/usr/bin/env python3
"""The check of the platform's layers, on the tree as it is and with a wrong-way include planted:
each planted include is refused, with the file that made it."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK, LAYERS, SOURCES = sys.argv[1:4]

# Where an include is planted, what it includes, and why it must be refused.
PLANTED = [
    ('platform/models/text/text_screen.cpp', 'platform/pc/machine.h', 'up'),
    ('platform/linux/terminal/terminal.cpp', 'platform/linux/window/window_surface.h', 'sideways'),
    ('platform/models/keys/key_decoder.cpp', 'platform/models/driver/driver_file.h', 'sideways'),
    ('platform/pc/machine.cpp', 'platform/linux/terminal/signals.h', 'up'),
    ('demo.cpp', 'platform/pc/machine.h', 'into the platform from the program'),
    ('observe/members.cpp', 'platform/linux/terminal/terminal.h', 'up from the observation'),
]


def check(source_dir):
    return subprocess.run([sys.executable, CHECK, LAYERS, source_dir], capture_output=True,
                          text=True)


class CheckLayers(unittest.TestCase):
    def test_the_tree_keeps_its_layers(self):
        result = check(SOURCES)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_wrong_way_include_is_refused(self):
        for where, header, why in PLANTED:
            with self.subTest(where=where, why=why), tempfile.TemporaryDirectory() as temp:
                tree = os.path.join(temp, 'src')
                shutil.copytree(SOURCES, tree)
                with open(os.path.join(tree, where), 'a', encoding='utf-8') as f:
                    f.write(f'#include "{header}"\n')
                result = check(tree)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(where, result.stdout)
                self.assertIn(header, result.stdout)


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1])
