#!/usr/bin/python3
"""The install and the package as a packager meets them: the Debian package cpack makes of the
build, unpacked with dpkg -x (its files, its control fields, the program run from it), with
lintian, desktop-file-validate and appstreamcli on it; the launcher's options; and the web page,
carried where it has been built.

usage: package_test.py BUILD_DIR CMAKE CPACK VERSION [unittest arguments: a class to run]
"""
import glob
import os
import subprocess
import sys
import tempfile
import unittest

BUILD, CMAKE, CPACK, VERSION = sys.argv[1:5]
COMPONENT_ID = 'org.cpoint_demo.cpoint_demo'

# What the package holds, the web page's folder apart.
PACKAGE_FILES = {
    'usr/bin/cpoint-demo',
    'usr/libexec/cpoint-demo/cpoint-demo',
    'usr/share/cpoint-demo/EGAVGA.BGI',
    'usr/share/man/man1/cpoint-demo.1.gz',
    'usr/share/applications/cpoint-demo.desktop',
    'usr/share/icons/hicolor/scalable/apps/cpoint-demo.svg',
    f'usr/share/metainfo/{COMPONENT_ID}.metainfo.xml',
    'usr/share/doc/cpoint-demo/copyright',
    'usr/share/doc/cpoint-demo/changelog.gz',
}
PAGE = 'usr/share/cpoint-demo/page/'


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, timeout=300, **kwargs)


def files_under(root):
    found = set()
    for folder, _, names in os.walk(root):
        found.update(os.path.relpath(os.path.join(folder, name), root) for name in names)
    return found


def cached(name):
    """A value of the build's CMake cache."""
    with open(os.path.join(BUILD, 'CMakeCache.txt'), encoding='utf-8') as f:
        for line in f:
            if line.startswith(name + ':'):
                return line.rstrip('\n').split('=', 1)[1]
    raise KeyError(name)


def entry_values(path):
    with open(path, encoding='utf-8') as f:
        return dict(line.rstrip('\n').split('=', 1) for line in f if '=' in line)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        made = run([CPACK, '-G', 'DEB', '-B', os.path.join(cls.temp.name, 'out'),
                    '--config', os.path.join(BUILD, 'CPackConfig.cmake')], cwd=BUILD)
        if made.returncode != 0:
            raise AssertionError('cpack failed:\n' + made.stdout + made.stderr)
        (cls.deb,) = glob.glob(os.path.join(cls.temp.name, 'out', '*.deb'))
        cls.root = os.path.join(cls.temp.name, 'root')
        subprocess.run(['dpkg', '-x', cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def field(self, name):
        return run(['dpkg-deb', '-f', self.deb, name]).stdout.strip()

    def test_it_holds_the_program_its_driver_manual_and_desktop_files(self):
        held = files_under(self.root)
        self.assertEqual({f for f in held if not f.startswith(PAGE)}, PACKAGE_FILES)
        # The page as the build left it, where it has been built, without the server's gzip.
        page_dir = cached('CPOINT_WEB_PAGE_DIR')
        built = (files_under(page_dir)
                 if os.path.exists(os.path.join(page_dir, 'cpoint-demo.html')) else set())
        self.assertEqual({f[len(PAGE):] for f in held if f.startswith(PAGE)},
                         {f for f in built if not f.endswith('.gz')})

    def test_its_control_fields(self):
        self.assertEqual(self.field('Package'), 'cpoint-demo')
        self.assertEqual(self.field('Version'), VERSION)
        self.assertEqual(self.field('Architecture'),
                         run(['dpkg', '--print-architecture']).stdout.strip())
        self.assertEqual(self.field('Section'), 'education')
        # The shared libraries the program links, as dpkg-shlibdeps finds them (its pictures'
        # PNG is its own: no libpng, no zlib); SDL2, which it loads only for a window,
        # recommended by name.
        depends = self.field('Depends')
        for library in ['libc6 (>=', 'libstdc++6 (>=']:
            self.assertIn(library, depends)
        for library in ['sdl', 'libpng', 'zlib']:
            self.assertNotIn(library, depends.lower())
        self.assertEqual(self.field('Recommends'), 'libsdl2-2.0-0')
        self.assertRegex(self.field('Maintainer'), r'^[^<>]+ <[^@<>]+@[^@<>]+>$')
        description = self.field('Description').split('\n')
        self.assertGreater(len(description), 2, 'a summary and a longer description')

    def test_the_program_runs_from_it(self):
        program = os.path.join(self.root, 'usr/bin/cpoint-demo')
        self.assertEqual(run([program, '--version']).stdout, f'cpoint-demo {VERSION}\n')
        with tempfile.TemporaryDirectory() as elsewhere:
            ran = run([program], cwd=elsewhere, input='3x6',
                      env={'PATH': '/usr/bin:/bin', 'CPOINT_DISPLAY': 'none',
                           'CPOINT_RECORD': 'rec'})
            self.assertEqual((ran.returncode, ran.stderr), (0, ''))
            with open(os.path.join(elsewhere, 'rec/trace.txt'), encoding='utf-8') as f:
                trace = f.read()
            # Graphics mode started, so the driver was found, and the picture was drawn.
            self.assertTrue('\ngraphics 640 480\nbkcolor 6\n' in trace and
                            '\npixel 390 290 2\n' in trace, trace[:2000])

    def test_lintian_finds_no_error_or_warning(self):
        checked = run(['lintian', '--no-tag-display-limit', self.deb])
        found = [line for line in checked.stdout.splitlines() if line[:3] in ('E: ', 'W: ')]
        self.assertEqual(found, [], checked.stdout)
        self.assertNotIn('error', checked.stderr.replace('root privileges', ''), checked.stderr)

    def test_its_desktop_entry_and_metainfo_are_valid(self):
        entry = os.path.join(self.root, 'usr/share/applications/cpoint-demo.desktop')
        validated = run(['desktop-file-validate', entry])
        self.assertEqual((validated.returncode, validated.stdout), (0, ''), validated.stderr)
        values = entry_values(entry)
        self.assertEqual(values['Exec'], '"/usr/bin/cpoint-demo" --window')
        self.assertEqual(values['Categories'], 'Education;ComputerScience;')
        for key in ['Name[ru]', 'Comment[ru]']:
            self.assertRegex(values[key], '[а-яА-Я]', key)
        self.assertNotIn('Path', values, 'the launcher finds the driver itself')
        metainfo = os.path.join(self.root, f'usr/share/metainfo/{COMPONENT_ID}.metainfo.xml')
        validated = run(['appstreamcli', 'validate', '--no-net', metainfo])
        self.assertEqual(validated.returncode, 0, validated.stdout + validated.stderr)
        with open(metainfo, encoding='utf-8') as f:
            self.assertIn(f'<release version="{VERSION}"', f.read())


class Launcher(unittest.TestCase):
    """The launcher as cmake --install puts it under a prefix of the user's, a relative one."""

    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        installed = run([CMAKE, '--install', BUILD, '--prefix', 'prefix'], cwd=cls.temp.name)
        if installed.returncode != 0:
            raise AssertionError(installed.stdout + installed.stderr)
        cls.prefix = os.path.join(cls.temp.name, 'prefix')
        cls.launcher = os.path.join(cls.prefix, 'bin/cpoint-demo')

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def test_help_and_version(self):
        helped = run([self.launcher, '--help'])
        self.assertEqual((helped.returncode, helped.stderr), (0, ''))
        self.assertTrue(helped.stdout.startswith('Usage: cpoint-demo '), helped.stdout)
        for option in ['--window', '--help', '--version', 'man cpoint-demo']:
            self.assertIn(option, helped.stdout)
        versioned = run([self.launcher, '--version'])
        self.assertEqual((versioned.returncode, versioned.stdout, versioned.stderr),
                         (0, f'cpoint-demo {VERSION}\n', ''))

    def test_any_other_argument_is_refused_in_one_printable_line(self):
        for argv in [['-x'], ['--windows'], ['a\x1b[2Jb\nc'], ['--window', 'more']]:
            with self.subTest(argv=argv):
                refused = run([self.launcher] + argv, input='6',
                              env={'PATH': '/usr/bin:/bin', 'CPOINT_DISPLAY': 'none'})
                self.assertEqual((refused.returncode, refused.stdout), (2, ''))
                self.assertTrue(refused.stderr.startswith('cpoint-demo: no option '),
                                refused.stderr)
                self.assertEqual(refused.stderr.count('\n'), 1, refused.stderr)
                self.assertNotIn('\x1b', refused.stderr)

    def test_a_relative_prefix_gives_the_desktop_an_absolute_command(self):
        values = entry_values(os.path.join(self.prefix, 'share/applications/cpoint-demo.desktop'))
        self.assertEqual(values['Exec'], f'"{self.launcher}" --window')


class WebPage(unittest.TestCase):
    """The page's folder goes in when the install finds it built, and its absence stops nothing."""

    def install(self, temp, page_dir):
        return run([CMAKE, f'-DCMAKE_INSTALL_PREFIX={temp}/prefix',
                    f'-DCPOINT_WEB_PAGE_DIR={page_dir}',
                    '-P', os.path.join(BUILD, 'install/cmake_install.cmake')])

    def test_a_built_page_goes_in_without_the_servers_gzip(self):
        with tempfile.TemporaryDirectory() as temp:
            page = os.path.join(temp, 'page')
            os.makedirs(page)
            for name, text in [('cpoint-demo.html', 'the page in one file'), ('index.html', 'site'),
                               ('page.js', 'a script'), ('page.js.gz', 'its gzip')]:
                with open(os.path.join(page, name), 'w', encoding='utf-8') as f:
                    f.write(text)
            installed = self.install(temp, page)
            self.assertEqual(installed.returncode, 0, installed.stderr)
            carried = os.path.join(temp, 'prefix/share/cpoint-demo/page')
            self.assertEqual(files_under(carried), {'cpoint-demo.html', 'index.html', 'page.js'})
            with open(os.path.join(carried, 'cpoint-demo.html'), encoding='utf-8') as f:
                self.assertEqual(f.read(), 'the page in one file')

    def test_no_page_built_the_install_goes_on_without_it(self):
        with tempfile.TemporaryDirectory() as temp:
            installed = self.install(temp, os.path.join(temp, 'never-built'))
            self.assertEqual(installed.returncode, 0, installed.stderr)
            self.assertIn('No web page', installed.stdout)
            self.assertTrue(os.path.exists(os.path.join(temp, 'prefix/bin/cpoint-demo')))
            self.assertFalse(os.path.exists(os.path.join(temp, 'prefix/share/cpoint-demo/page')))


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1] + sys.argv[5:])
