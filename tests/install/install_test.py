#!/usr/bin/env python3
"""What `cmake --install` makes of a build, used as a user of the installed tree would.

Usage: install_test.py CASE --build DIR --source DIR --reference PROGRAM --version X.Y.Z
                       [--gdal-plugin] [--tool PROGRAM --module LIBRARY]

Each case installs the build into a fresh temporary prefix of its own (cases may run at
once) and takes that tree away from every path into the build and the source:
  layout       the installed files, exactly; sonames and their links; nothing test-only
  runpaths     every installed ELF file finds the project's libraries through $ORIGIN only
  find-package an outside C project built with find_package(ingr) reads the samples
  pkg-config   the same program built with pkg-config's flags reads them
  tool         the installed ingr-convert, through the library and through the module
  gdal-plugin  GDAL's own gdalinfo loads the installed plugin from a moved prefix, from a
               folder that holds only the plugin and libingr.so.1, and from a copy of the
               build's plugin folder
Exits 77 (skipped) when a case's programs (pkg-config, GDAL's tools) are not installed.
"""
import argparse
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SKIPPED = 77
ARGS = None
# The folders under the prefix that the build was configured with: lib, bin, include, plugins.
DIRS = {}
HERE = os.path.dirname(os.path.abspath(__file__))


def run(command, env=None, check=True, **kwargs):
    done = subprocess.run(command, capture_output=True, text=True,
                          env=dict(os.environ, **(env or {})), **kwargs)
    if check and done.returncode != 0:
        raise AssertionError(f"{' '.join(command)} exited {done.returncode}:\n"
                             f"{done.stdout}\n{done.stderr}")
    return done


def samples():
    folder = os.path.join(ARGS.source, "samples")
    # refused-* samples are files the library refuses to read.
    return sorted(os.path.join(folder, name) for name in os.listdir(folder)
                  if name.endswith((".cot", ".cit", ".rgb")) and not name.startswith("refused-"))


def is_elf(path):
    if os.path.islink(path) or not os.path.isfile(path):
        return False
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def dynamic_section(path):
    """(NEEDED names, RUNPATH and RPATH entries, SONAME or None) of an ELF file."""
    text = run(["readelf", "-d", path]).stdout
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", text)
    paths = []
    for entry in re.findall(r"\((?:RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[(.*)\]", text):
        paths += entry.split(":")
    soname = re.findall(r"\(SONAME\)\s+Library soname: \[(.*)\]", text)
    return needed, paths, soname[0] if soname else None


def loaded_libraries(command, env):
    """Runs `command` with the dynamic loader's trace and returns the paths it loaded."""
    done = run(command, env=dict(env, LD_DEBUG="libs"), check=False)
    loaded = set(re.findall(r"calling init: (\S+)", done.stderr))
    # The trace's lines start with the process number; the program's own errors remain.
    done.stderr = "".join(line for line in done.stderr.splitlines(keepends=True)
                          if not re.match(r"\s*\d+:", line))
    return done, loaded


def configured_folders(build):
    """The install folders in the build's cache, or None where one is absolute (it would not
    lie under a prefix of the test's)."""
    names = {"CMAKE_INSTALL_LIBDIR": "lib", "CMAKE_INSTALL_BINDIR": "bin",
             "CMAKE_INSTALL_INCLUDEDIR": "include", "QZ_GDAL_PLUGIN_INSTALL_DIR": "plugins"}
    folders = {"plugins": "gdalplugins"}
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            match = re.match(r"(\w+):\w+=(.*)$", line.rstrip("\n"))
            if match and match.group(1) in names:
                folders[names[match.group(1)]] = match.group(2)
    if any(os.path.isabs(folder) for folder in folders.values()):
        return None
    return folders


class InstalledTree(unittest.TestCase):
    """Installs the build into a temporary prefix for each test."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="ingr-install-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        self.prefix = os.path.join(self.scratch, "prefix")
        run(["cmake", "--install", ARGS.build, "--prefix", self.prefix])

    def move_prefix(self):
        """Moves the installed tree: whatever still works cannot lean on where it was made."""
        moved = os.path.join(self.scratch, "moved")
        os.rename(self.prefix, moved)
        self.prefix = moved
        return moved

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def assert_outside_build(self, loaded):
        """No library loaded from the build or the source tree."""
        roots = [os.path.realpath(ARGS.build), os.path.realpath(ARGS.source)]
        inside = [p for p in loaded
                  if any(os.path.realpath(p).startswith(root + os.sep) for root in roots)]
        self.assertEqual(inside, [], "loaded from the build or source tree")

    def assert_loaded_from(self, loaded, name, folder):
        have = [p for p in loaded if os.path.basename(p) == name]
        self.assertEqual([os.path.dirname(os.path.realpath(p)) for p in have],
                         [os.path.realpath(folder)], f"where {name} was loaded from")

    def assert_reads_like_the_build(self, program, env):
        """`program`, through the installed libingr.so.1, reads every sample as the same
        program built with the build's library does."""
        reference = os.path.join(self.scratch, "reference.raw")
        rows = os.path.join(self.scratch, "rows.raw")
        for sample in samples():
            with self.subTest(sample=os.path.basename(sample)):
                done, loaded = loaded_libraries([program, sample, rows], env)
                self.assertEqual(done.returncode, 0, done.stderr[-2000:])
                self.assert_loaded_from(loaded, "libingr.so.1", self.path(DIRS["lib"]))
                self.assert_outside_build(loaded)
                self.assertEqual(done.stdout.split()[0], ARGS.version)
                self.assertEqual(done.stdout, run([ARGS.reference, sample, reference]).stdout)
                self.assertGreater(os.path.getsize(rows), 0)
                self.assertTrue(filecmp.cmp(rows, reference, shallow=False),
                                "rows differ from the build's read")


class Layout(InstalledTree):
    def test_installed_files(self):
        lib, include = DIRS["lib"], DIRS["include"]
        want = {
            f"{include}/ingr/ingr.h",
            f"{include}/qzrdINGR/qzrdINGR.h",
            f"{include}/qzrdINGR/qzGlobalMemory.h",
            f"{lib}/libingr.so.{ARGS.version}", f"{lib}/libingr.so.1", f"{lib}/libingr.so",
            f"{lib}/libqzGlobalMemory.so.{ARGS.version}", f"{lib}/libqzGlobalMemory.so.1",
            f"{lib}/libqzGlobalMemory.so",
            f"{lib}/libqzrdINGR.so",
            f"{lib}/pkgconfig/ingr.pc",
            f"{lib}/cmake/ingr/ingrConfig.cmake", f"{lib}/cmake/ingr/ingrConfigVersion.cmake",
            f"{lib}/cmake/ingr/ingrTargets.cmake",
        }
        if ARGS.tool:
            want.add(f"{DIRS['bin']}/ingr-convert")
        if ARGS.gdal_plugin:
            want.add(f"{DIRS['plugins']}/gdal_INGR.so")
        have = set()
        for folder, _, files in os.walk(self.prefix):
            for name in files:
                have.add(os.path.relpath(os.path.join(folder, name), self.prefix))
        # The export's per-configuration file is named after the build type.
        have = {p for p in have
                if not re.fullmatch(re.escape(lib) + r"/cmake/ingr/ingrTargets-\w+\.cmake", p)}
        self.assertEqual(sorted(have - want), [], "installed, not wanted")
        self.assertEqual(sorted(want - have), [], "wanted, not installed")

        with open(self.path(DIRS["include"], "ingr", "ingr.h"), "rb") as installed, \
                open(os.path.join(ARGS.source, "include/ingr/ingr.h"), "rb") as source:
            self.assertEqual(installed.read(), source.read())

    def test_sonames_and_links(self):
        for name in ("libingr", "libqzGlobalMemory"):
            with self.subTest(library=name):
                self.assertEqual(os.readlink(self.path(DIRS["lib"], name + ".so")), name + ".so.1")
                self.assertEqual(os.readlink(self.path(DIRS["lib"], name + ".so.1")),
                                 f"{name}.so.{ARGS.version}")
                _, _, soname = dynamic_section(self.path(DIRS["lib"], name + ".so.1"))
                self.assertEqual(soname, name + ".so.1")
        needed, _, _ = dynamic_section(self.path(DIRS["lib"], "libqzrdINGR.so"))
        self.assertIn("libqzGlobalMemory.so.1", needed)


class Runpaths(InstalledTree):
    def test_every_elf_finds_the_projects_libraries_through_origin(self):
        elves = [os.path.join(folder, name)
                 for folder, _, files in os.walk(self.prefix) for name in files
                 if is_elf(os.path.join(folder, name))]
        self.assertGreaterEqual(len(elves), 4)
        for elf in elves:
            with self.subTest(file=os.path.relpath(elf, self.prefix)):
                needed, paths, _ = dynamic_section(elf)
                for entry in paths:
                    self.assertTrue(entry.startswith("$ORIGIN"), f"RUNPATH entry {entry}")
                    self.assertNotIn(ARGS.build, entry)
                    self.assertNotIn(ARGS.source, entry)
                folders = [os.path.normpath(entry.replace("$ORIGIN", os.path.dirname(elf), 1))
                           for entry in paths]
                for name in needed:
                    if name.startswith(("libingr", "libqz")):
                        self.assertTrue(any(os.path.exists(os.path.join(f, name)) for f in folders),
                                        f"{name} is not found through {paths}")

    def test_the_library_needs_nothing_of_the_module(self):
        needed, paths, _ = dynamic_section(self.path(DIRS["lib"], "libingr.so.1"))
        self.assertEqual([n for n in needed if n.startswith("libqz")], [])
        self.assertEqual(paths, [])


class FindPackage(InstalledTree):
    def build_consumer(self, wanted_version):
        build = os.path.join(self.scratch, f"consumer-{wanted_version}")
        return run(["cmake", "-S", os.path.join(HERE, "consumer"), "-B", build,
                    f"-DCMAKE_PREFIX_PATH={self.prefix}", f"-DINGR_WANTED_VERSION={wanted_version}",
                    "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF", "-DCMAKE_BUILD_TYPE=Release"],
                   check=False), build

    def test_outside_project_reads_the_samples(self):
        self.move_prefix()  # the package finds its files from where it lies
        configured, build = self.build_consumer(ARGS.version.split(".")[0])
        self.assertEqual(configured.returncode, 0, configured.stdout + configured.stderr)
        run(["cmake", "--build", build])
        self.assert_reads_like_the_build(os.path.join(build, "ingr_rows"), {})

    def test_another_major_version_is_not_taken(self):
        wanted = str(int(ARGS.version.split(".")[0]) + 1)
        configured, _ = self.build_consumer(wanted)
        self.assertNotEqual(configured.returncode, 0)
        # Found, and refused for its version.
        self.assertIn(f"version: {ARGS.version}", configured.stderr)


class PkgConfig(InstalledTree):
    def test_outside_program_reads_the_samples(self):
        pkg_dir = self.path(DIRS["lib"], "pkgconfig")
        # Only the installed file, whatever else the machine has.
        env = {"PKG_CONFIG_LIBDIR": pkg_dir, "PKG_CONFIG_PATH": ""}
        self.assertEqual(run(["pkg-config", "--modversion", "ingr"], env=env).stdout.strip(),
                         ARGS.version)
        flags = run(["pkg-config", "--cflags", "--libs", "ingr"], env=env).stdout.split()
        self.assertIn(f"-I{self.path(DIRS['include'])}", flags)
        self.assertIn(f"-L{self.path(DIRS['lib'])}", flags)
        program = os.path.join(self.scratch, "ingr_rows")
        run(["cc", "-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror",
             os.path.join(HERE, "consumer", "ingr_rows.c"), "-o", program] + flags)
        self.assert_reads_like_the_build(program, {"LD_LIBRARY_PATH": self.path(DIRS["lib"])})


class Tool(InstalledTree):
    def test_installed_tool_reads_through_the_library_and_the_module(self):
        self.move_prefix()
        installed = (self.path(DIRS["bin"], "ingr-convert"),
                     self.path(DIRS["lib"], "libqzrdINGR.so"))
        built = (ARGS.tool, ARGS.module)
        for sample in ("type24-group4.cit", "type65-grey-rotated90.cot"):
            for through_module in (False, True):
                with self.subTest(sample=sample, module=through_module):
                    sample_path = os.path.join(ARGS.source, "samples", sample)
                    outputs = []
                    for tool, module in (installed, built):
                        outputs.append(os.path.join(self.scratch, f"{len(outputs)}.bmp"))
                        command = [tool, "--force", sample_path, outputs[-1]]
                        if through_module:
                            command[1:1] = ["--module", module]
                        done, loaded = loaded_libraries(command, {})
                        self.assertEqual(done.returncode, 0, done.stderr[-2000:])
                        if tool == installed[0]:
                            self.assert_outside_build(loaded)
                            self.assert_loaded_from(loaded, "libqzGlobalMemory.so.1",
                                                    self.path(DIRS["lib"]))
                            if through_module:
                                self.assert_loaded_from(loaded, "libqzrdINGR.so",
                                                        self.path(DIRS["lib"]))
                    self.assertTrue(filecmp.cmp(outputs[0], outputs[1], shallow=False),
                                    "the installed tool's picture differs from the build's")


class GdalPlugin(InstalledTree):
    SAMPLE = "type04-georeferenced.cot"

    def gdalinfo(self, plugin_dir):
        sample = os.path.join(ARGS.source, "samples", self.SAMPLE)
        done, loaded = loaded_libraries(["gdalinfo", "-checksum", sample],
                                        {"GDAL_DRIVER_PATH": plugin_dir})
        self.assertEqual(done.returncode, 0, done.stderr[-2000:])
        self.assertIn("Driver: INGR/Intergraph Raster", done.stdout)
        self.assert_outside_build(loaded)
        self.assert_loaded_from(loaded, "gdal_INGR.so", plugin_dir)
        return done.stdout, loaded

    def reference(self):
        """gdalinfo through the build's own plugin folder."""
        sample = os.path.join(ARGS.source, "samples", self.SAMPLE)
        return run(["gdalinfo", "-checksum", sample],
                   env={"GDAL_DRIVER_PATH": os.path.join(ARGS.build, "gdal", "plugins")}).stdout

    def test_plugin_loads_from_a_moved_prefix(self):
        self.move_prefix()
        plugins = self.path(DIRS["plugins"])
        report, loaded = self.gdalinfo(plugins)
        self.assert_loaded_from(loaded, "libingr.so.1", self.path(DIRS["lib"]))
        self.assertEqual(report, self.reference())

    def test_plugin_loads_from_a_folder_with_libingr_beside_it(self):
        # A GDAL plugin folder that holds only the two files.
        folder = os.path.join(self.scratch, "gdalplugins")
        os.mkdir(folder)
        shutil.copy2(self.path(DIRS["plugins"], "gdal_INGR.so"), folder)
        shutil.copy2(self.path(DIRS["lib"], "libingr.so.1"), folder)
        shutil.rmtree(self.prefix)
        report, loaded = self.gdalinfo(folder)
        self.assert_loaded_from(loaded, "libingr.so.1", folder)
        self.assertEqual(report, self.reference())

    def test_build_plugin_folder_copied_elsewhere_loads(self):
        # The build's plugin folder holds the plugin and a copy of libingr.so.1; copied into
        # a folder of GDAL's, they must need nothing that stays behind in the build tree.
        folder = os.path.join(self.scratch, "copied-plugins")
        shutil.copytree(os.path.join(ARGS.build, "gdal", "plugins"), folder)
        report, loaded = self.gdalinfo(folder)
        self.assert_loaded_from(loaded, "libingr.so.1", folder)
        self.assertEqual(report, self.reference())


CASES = {"layout": Layout, "runpaths": Runpaths, "find-package": FindPackage,
         "pkg-config": PkgConfig, "tool": Tool, "gdal-plugin": GdalPlugin}


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--reference", required=True,
                        help="the outside program, built with the build's library")
    parser.add_argument("--version", required=True)
    parser.add_argument("--gdal-plugin", action="store_true", help="the build has the plugin")
    parser.add_argument("--tool", help="the build's ingr-convert, when it has one")
    parser.add_argument("--module", help="the build's filter module")
    ARGS = parser.parse_args()
    ARGS.build = os.path.realpath(ARGS.build)
    ARGS.source = os.path.realpath(ARGS.source)
    folders = configured_folders(ARGS.build)
    if folders is None:
        print("the build installs into absolute folders, not under a prefix: skipped")
        return SKIPPED
    DIRS.update(folders)
    if ARGS.case == "pkg-config" and shutil.which("pkg-config") is None:
        print("pkg-config is not installed (apt-get install pkg-config): skipped")
        return SKIPPED
    if ARGS.case == "gdal-plugin" and (not ARGS.gdal_plugin or shutil.which("gdalinfo") is None):
        print("GDAL's tools or the plugin are not part of this build: skipped")
        return SKIPPED
    if ARGS.case == "tool" and not ARGS.tool:
        print("ingr-convert is not part of this build: skipped")
        return SKIPPED
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(CASES[ARGS.case])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
