#!/usr/bin/env python3
"""The INGR plugin through GDAL's own tools and Python bindings.

Usage: gdal_tools_test.py CASE --plugins DIR --dump PROGRAM --samples DIR --real-samples DIR
                          [--convert INGR-CONVERT]

CASE is one of formats, checksums, translate, python-tiled, damage, georeferencing, create.
Exits 77 (skipped) when
GDAL's tools or Python bindings are not installed, or when a case's files are absent.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

SKIPPED = 77

# The checksum of one band of each real sample as a widely used reader records it: lines in
# stored order, colour tables not applied, bilevel samples 0 and 1.
RECORDED_CHECKSUMS = [
    ("frmt02.cot", 1, 26968),
    ("8bit_pal.cot", 1, 4855),
    ("8bit_rgb.cot", 2, 4855),
    ("uint32.cot", 1, 4672),
    ("frmt09.cot", 1, 23035),
    ("frmt10.cot", 1, 47031),
    ("frmt24.cit", 1, 23035),
    ("frmt27.cot", 2, 45616),
    ("frmt28.cot", 2, 45616),
]

ARGS = None


def run(command, **kwargs):
    env = dict(os.environ, GDAL_DRIVER_PATH=ARGS.plugins)
    return subprocess.run(command, capture_output=True, text=True, env=env, **kwargs)


def library_read(path, raw_path):
    """What the library reads: (width, height, bands, sample bytes, format, geotransform)."""
    done = run([ARGS.dump, path, raw_path])
    if done.returncode != 0:
        raise AssertionError(f"{ARGS.dump} {path} failed: {done.stderr}")
    words = done.stdout.split()
    shape = tuple(int(w) for w in words[:5])
    transform = None if words[5] == "none" else tuple(float(w) for w in words[5:11])
    with open(raw_path, "rb") as raw:
        return shape, transform, raw.read()


def gdal_pixels(dataset):
    """Every band of a GDAL dataset, pixel-interleaved rows in stored order."""
    band = dataset.GetRasterBand(1)
    sample = gdal.GetDataTypeSize(band.DataType) // 8
    bands = dataset.RasterCount
    return dataset.ReadRaster(0, 0, dataset.RasterXSize, dataset.RasterYSize,
                              buf_pixel_space=sample * bands,
                              buf_line_space=sample * bands * dataset.RasterXSize,
                              buf_band_space=sample)


def expected_gdal_type(sample_bytes, sample_format):
    names = {(1, 0): "Byte", (2, 0): "UInt16", (2, 1): "Int16", (4, 0): "UInt32",
             (4, 1): "Int32", (4, 2): "Float32", (8, 2): "Float64"}
    return names[(sample_bytes, sample_format)]


def sample_files(folder):
    if not os.path.isdir(folder):
        return []
    # The bundled refused-* samples are what the library refuses; the refusal tests take them.
    # A build without libjpeg refuses JPEG tiles too.
    return sorted(os.path.join(folder, name) for name in os.listdir(folder)
                  if name.endswith((".cot", ".cit", ".rgb")) and not name.startswith("refused-")
                  and not (ARGS.without_jpeg and "-jpeg-" in name))


class Case(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="ingr-gdal-")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def compare_translation(self, path):
        """gdal_translate to GeoTIFF holds the library's pixels, type and geotransform."""
        name = os.path.basename(path)
        shape, transform, raw = library_read(path, os.path.join(self.work, name + ".raw"))
        width, height, bands, sample_bytes, sample_format = shape
        tif = os.path.join(self.work, name + ".tif")
        done = run(["gdal_translate", "-q", "-of", "GTiff", path, tif])
        self.assertEqual(done.returncode, 0, f"{name}: {done.stderr}")
        dataset = gdal.Open(tif)
        self.assertEqual((dataset.RasterXSize, dataset.RasterYSize, dataset.RasterCount),
                         (width, height, bands), name)
        band = dataset.GetRasterBand(1)
        self.assertEqual(gdal.GetDataTypeName(band.DataType),
                         expected_gdal_type(sample_bytes, sample_format), name)
        self.assertTrue(gdal_pixels(dataset) == raw, f"{name}: pixels differ from the library's")
        if transform is not None:
            for have, want in zip(dataset.GetGeoTransform(), transform):
                self.assertAlmostEqual(have, want, places=6, msg=name)
        if ARGS.convert:
            self.compare_with_converter(path, dataset)

    def compare_with_converter(self, path, translated):
        """ingr-convert's TIFF of the stored rows holds what gdal_translate wrote."""
        name = os.path.basename(path)
        tif = os.path.join(self.work, name + ".converted.tif")
        done = run([ARGS.convert, "--as-stored", path, tif])
        # A damaged file converts as far as its data goes, with exit status 1.
        self.assertIn(done.returncode, (0, 1), f"{name}: {done.stderr}")
        self.assertTrue(os.path.exists(tif), f"{name}: no output: {done.stderr}")
        converted = gdal.Open(tif)
        self.assertEqual((converted.RasterXSize, converted.RasterYSize, converted.RasterCount,
                          converted.GetRasterBand(1).DataType),
                         (translated.RasterXSize, translated.RasterYSize,
                          translated.RasterCount, translated.GetRasterBand(1).DataType), name)
        self.assertTrue(gdal_pixels(converted) == gdal_pixels(translated),
                        f"{name}: ingr-convert's pixels differ from gdal_translate's")
        # Both take the map of the stored rows from the library: the same geotransform, or
        # none in either (GDAL's default then).
        for have, want in zip(converted.GetGeoTransform(), translated.GetGeoTransform()):
            self.assertAlmostEqual(have, want, places=6, msg=f"{name}: geotransform")


class Formats(Case):
    def test_gdalinfo_lists_the_driver(self):
        done = run(["gdalinfo", "--formats"])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("INGR -raster-", done.stdout)
        self.assertIn("Intergraph Raster", done.stdout)


class Checksums(Case):
    def test_recorded_checksums(self):
        for name, band, checksum in RECORDED_CHECKSUMS:
            with self.subTest(file=name):
                done = run(["gdalinfo", "-checksum", os.path.join(ARGS.real_samples, name)])
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn("Driver: INGR/", done.stdout)
                sums = [int(line.split("=")[1]) for line in done.stdout.splitlines()
                        if line.strip().startswith("Checksum=")]
                self.assertGreaterEqual(len(sums), band, done.stdout)
                self.assertEqual(sums[band - 1], checksum,
                                 f"{name} band {band}: have {sums[band - 1]}, want {checksum}")

    def test_georeferenced_sample(self):
        # uint32.cot, stored top first, north-up: its matrix's translation (440690, 3751290)
        # is the centre of the upper-left pixel, 60 units square.
        dataset = gdal.Open(os.path.join(ARGS.real_samples, "uint32.cot"))
        self.assertEqual(dataset.GetGeoTransform(), (440660.0, 60.0, 0.0, 3751320.0, 0.0, -60.0))
        self.assertEqual(dataset.GetRasterBand(1).DataType, gdal.GDT_UInt32)


class Translate(Case):
    def test_bundled_samples(self):
        for path in sample_files(ARGS.samples):
            with self.subTest(file=os.path.basename(path)):
                self.compare_translation(path)

    def test_real_samples(self):
        files = sample_files(ARGS.real_samples)
        if not files:
            self.skipTest("no real samples")
        for path in files:
            with self.subTest(file=os.path.basename(path)):
                self.compare_translation(path)


class PythonTiled(Case):
    def test_tiled_reads_equal_the_library(self):
        tiled = [p for p in sample_files(ARGS.samples) + sample_files(ARGS.real_samples)
                 if gdal.Open(p).GetMetadataItem("INGR_TILE_SIZE")]
        self.assertGreaterEqual(len(tiled), 4)
        for path in tiled:
            with self.subTest(file=os.path.basename(path)):
                dataset = gdal.Open(path)
                tile = int(dataset.GetMetadataItem("INGR_TILE_SIZE"))
                band = dataset.GetRasterBand(1)
                self.assertEqual(band.GetBlockSize(), [min(tile, dataset.RasterXSize),
                                                       min(tile, dataset.RasterYSize)])
                _, _, raw = library_read(path, os.path.join(self.work, "tiled.raw"))
                self.assertTrue(gdal_pixels(dataset) == raw, path)
                # A window across tile edges, read again after the whole image.
                x, y = dataset.RasterXSize // 3, dataset.RasterYSize // 3
                pixel = len(raw) // (dataset.RasterXSize * dataset.RasterYSize)
                row_bytes = dataset.RasterXSize * pixel
                want = b"".join(raw[r * row_bytes + x * pixel:(r + 1) * row_bytes]
                                for r in range(y, dataset.RasterYSize))
                have = dataset.ReadRaster(x, y, dataset.RasterXSize - x, dataset.RasterYSize - y,
                                          buf_pixel_space=pixel,
                                          buf_line_space=pixel * (dataset.RasterXSize - x),
                                          buf_band_space=pixel // dataset.RasterCount)
                self.assertTrue(have == want, f"{path}: window differs")


class Damage(Case):
    def write(self, name, data):
        path = os.path.join(self.work, name)
        with open(path, "wb") as out:
            out.write(data)
        return path

    def test_file_cut_short_reads_with_a_warning(self):
        for name in ("type24-group4.cit", "type02-grey.cot", "type65-group4-tiles.cit"):
            with self.subTest(file=name):
                with open(os.path.join(ARGS.samples, name), "rb") as sample:
                    data = sample.read()
                # Header and about half of the data.
                offset = 2 * struct.unpack_from("<H", data, 2)[0] + 4
                cut = self.write("cut-" + name, data[:offset + (len(data) - offset) // 2])
                done = run(["gdalinfo", "-checksum", cut])
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn("Warning", done.stderr)
                self.assertIn("damaged", done.stderr)
                self.assertIn("Checksum=", done.stdout)

    def test_hostile_header_is_an_error_at_open(self):
        with open(os.path.join(ARGS.samples, "type02-grey.cot"), "rb") as sample:
            data = bytearray(sample.read())
        # Pixels per line and number of lines far past any limit.
        struct.pack_into("<II", data, 184, 0xFFFFFFF0, 0xFFFFFFF0)
        hostile = self.write("hostile.cot", bytes(data))
        done = run(["gdalinfo", hostile])
        self.assertGreater(done.returncode, 0, "gdalinfo must fail, not crash")
        self.assertIn("ERROR", done.stderr)
        self.assertIn("hostile.cot", done.stderr)

    def test_refusals_name_their_reason(self):
        with open(os.path.join(ARGS.samples, "type02-grey.cot"), "rb") as sample:
            data = bytearray(sample.read())
        # Data type 30 (JPEG grey): not read, and the error says which type.
        struct.pack_into("<H", data, 4, 30)
        done = run(["gdalinfo", self.write("type30.cot", bytes(data))])
        self.assertGreater(done.returncode, 0)
        self.assertIn("30", done.stderr)
        gdal.PushErrorHandler("CPLQuietErrorHandler")
        updated = gdal.Open(os.path.join(ARGS.samples, "type02-grey.cot"), gdal.GA_Update)
        message = gdal.GetLastErrorMsg()
        gdal.PopErrorHandler()
        self.assertIsNone(updated)
        self.assertIn("update", message)


def ingr_file(path, width, height, orientation, matrix):
    """A type 2 file whose stored pixels are 1, 2, 3, ... in stored order: each one unique."""
    header = bytearray(1024)
    struct.pack_into("<HHH", header, 0, 0x0908, (1024 - 4) // 2, 2)
    struct.pack_into("<16d", header, 56, *matrix)
    struct.pack_into("<II", header, 184, width, height)
    header[194] = orientation
    header[511] = 3
    with open(path, "wb") as out:
        out.write(bytes(header) + bytes(range(1, width * height + 1)))


def centre(transform, column, row):
    """The map position of the centre of pixel (column, row) through a GDAL geotransform."""
    x, y = column + 0.5, row + 0.5
    return (transform[0] + transform[1] * x + transform[2] * y,
            transform[3] + transform[4] * x + transform[5] * y)


def world_file_centre(path, column, row):
    with open(path) as world:
        a, d, b, e, c, f = (float(line) for line in world.read().split())
    return (a * column + b * row + c, d * column + e * row + f)


class Georeferencing(Case):
    """Every pixel's centre lands where the format's frame puts it (x right and y up in the
    upright picture, from the centre of the first stored pixel), through the plugin in stored
    order and upright, the library, and ingr-convert's GeoTIFFs and world file."""

    MATRICES = {
        "north-up": (60, 0, 0, 440690, 0, 60, 0, 3751290, 0, 0, 1, 0, 0, 0, 0, 1),
        "turned": (3, 4, 0, 100, -4, 3, 0, 200, 0, 0, 1, 0, 0, 0, 0, 1),
    }

    def test_every_orientation_places_every_pixel(self):
        if not ARGS.convert:
            self.skipTest("ingr-convert with TIFF output is not in this build")
        width, height = 4, 3
        for name, m in self.MATRICES.items():
            for orientation in range(8):
                with self.subTest(matrix=name, orientation=orientation):
                    self.check_file(width, height, orientation, m)

    def check_file(self, width, height, orientation, m):
        path = os.path.join(self.work, f"o{orientation}.cot")
        ingr_file(path, width, height, orientation, m)
        upright = gdal.OpenEx(path, open_options=["UPRIGHT=YES"])
        stored = gdal.Open(path)
        picture = upright.ReadRaster()
        up_width, up_height = upright.RasterXSize, upright.RasterYSize
        first = picture.index(1)
        c0, r0 = first % up_width, first // up_width

        tif = os.path.join(self.work, f"o{orientation}.tif")
        done = run([ARGS.convert, path, tif, "--force", "--world-file"])
        self.assertEqual(done.returncode, 0, done.stderr)
        as_stored = os.path.join(self.work, f"o{orientation}-stored.tif")
        done = run([ARGS.convert, "--as-stored", path, as_stored, "--force"])
        self.assertEqual(done.returncode, 0, done.stderr)
        converted = gdal.Open(tif)
        self.assertEqual(converted.ReadRaster(), picture, "ingr-convert's upright picture")
        _, library, _ = library_read(path, os.path.join(self.work, "raw"))

        maps = {
            "plugin upright": (upright.GetGeoTransform(), False),
            "plugin stored": (stored.GetGeoTransform(), True),
            "library stored": (library, True),
            "GeoTIFF upright": (converted.GetGeoTransform(), False),
            "GeoTIFF as stored": (gdal.Open(as_stored).GetGeoTransform(), True),
        }
        for index, value in enumerate(picture):
            c, r = index % up_width, index // up_width
            stored_column, stored_row = (value - 1) % width, (value - 1) // width
            u, v = c - c0, r0 - r
            want = (m[0] * u + m[1] * v + m[3], m[4] * u + m[5] * v + m[7])
            for face, (transform, in_stored_order) in maps.items():
                have = (centre(transform, stored_column, stored_row) if in_stored_order
                        else centre(transform, c, r))
                for a, b in zip(have, want):
                    self.assertAlmostEqual(a, b, places=6,
                                           msg=f"{face}: pixel {c},{r} (stored {value})")
            have = world_file_centre(os.path.join(self.work, f"o{orientation}.tfw"), c, r)
            for a, b in zip(have, want):
                self.assertAlmostEqual(a, b, places=6, msg=f"world file: pixel {c},{r}")


def header_matrix(path):
    """The 16 doubles of the matrix as a file we wrote stores them."""
    with open(path, "rb") as written:
        return struct.unpack_from("<16d", written.read(184), 56)


class Create(Case):
    """Files the driver writes, read back by the library (ingr-raw-dump) and GDAL."""

    def translate(self, source, name, *options):
        out = os.path.join(self.work, name)
        command = ["gdal_translate", "-q", "-of", "INGR"]
        for option in options:
            command += ["-co", option]
        done = run(command + [source, out])
        self.assertEqual(done.returncode, 0, f"{name}: {done.stderr}")
        return out

    def test_create_copy_writes_every_type_and_tiles(self):
        grey = os.path.join(ARGS.samples, "type02-grey.cot")
        bilevel = os.path.join(ARGS.samples, "type24-group4.cit")
        colour = os.path.join(ARGS.samples, "type28-rgb-sunset.cot")
        cases = [(grey, "2"), (grey, "10"), (grey, "29"), (bilevel, "9"), (bilevel, "24"),
                 (colour, "27"), (colour, "28"), (os.path.join(ARGS.samples, "type03-elevation.cot"), "3"),
                 (os.path.join(ARGS.samples, "type04-georeferenced.cot"), "4"),
                 (os.path.join(ARGS.samples, "type05-float-waves.cot"), "5"),
                 (os.path.join(ARGS.samples, "type06-double-heights.cot"), "6")]
        for source, code in cases:
            _, _, want = library_read(source, os.path.join(self.work, "source.raw"))
            for tiled in (False, True):
                with self.subTest(source=os.path.basename(source), data_type=code, tiled=tiled):
                    options = ["DATA_TYPE=" + code]
                    if tiled:
                        options += ["TILED=YES", "BLOCKSIZE=16"]
                    out = self.translate(source, f"{code}-{tiled}.cot", *options)
                    _, _, have = library_read(out, os.path.join(self.work, "written.raw"))
                    self.assertTrue(have == want, "pixels differ")
                    dataset = gdal.Open(out)
                    self.assertEqual(dataset.GetMetadataItem("INGR_DATA_TYPE"), "65" if tiled else code)
                    if tiled:
                        self.assertEqual(dataset.GetMetadataItem("INGR_TILE_TYPE"), code)
                        self.assertEqual(dataset.GetMetadataItem("INGR_TILE_SIZE"), "16")

    def test_defaults_colour_tables_and_the_matrix(self):
        # 1-bit sources become Group 4, paletted ones keep their table.
        out = self.translate(os.path.join(ARGS.samples, "type24-group4.cit"), "default.cit")
        self.assertEqual(gdal.Open(out).GetMetadataItem("INGR_DATA_TYPE"), "24")
        palette = os.path.join(ARGS.samples, "type02-palette-map.cot")
        out = self.translate(palette, "palette.cot", "TILED=YES")
        # The datasets stay open while their bands' tables are used.
        written, source = gdal.Open(out), gdal.Open(palette)
        table = written.GetRasterBand(1).GetColorTable()
        source_table = source.GetRasterBand(1).GetColorTable()
        self.assertIsNotNone(table)
        self.assertEqual([table.GetColorEntry(i) for i in range(table.GetCount())],
                         [source_table.GetColorEntry(i) for i in range(source_table.GetCount())])
        # A GeoTIFF north up: the matrix holds the centre of the first pixel and Y points up.
        tif = os.path.join(self.work, "north-up.tif")
        driver = gdal.GetDriverByName("GTiff")
        dataset = driver.Create(tif, 20, 10, 1, gdal.GDT_Byte)
        dataset.SetGeoTransform((440660.0, 60.0, 0.0, 3751320.0, 0.0, -60.0))
        dataset = None
        out = self.translate(tif, "north-up.cot")
        matrix = header_matrix(out)
        self.assertEqual(matrix[0:8], (60.0, 0.0, 0.0, 440690.0, 0.0, 60.0, 0.0, 3751290.0))
        written = gdal.Open(out)
        self.assertEqual(written.GetGeoTransform(), (440660.0, 60.0, 0.0, 3751320.0, 0.0, -60.0))
        written = None
        # An Intergraph file copied to another keeps its place and its matrix.
        source = os.path.join(ARGS.samples, "type04-georeferenced.cot")
        out = self.translate(source, "copy.cot")
        self.assertEqual(gdal.Open(out).GetGeoTransform(), gdal.Open(source).GetGeoTransform())
        self.assertEqual(header_matrix(out)[0:8], header_matrix(source)[0:8])

    def test_unwritable_types_say_so(self):
        grey = os.path.join(ARGS.samples, "type02-grey.cot")
        done = run(["gdal_translate", "-of", "INGR", "-ot", "CFloat32", grey,
                    os.path.join(self.work, "complex.cot")])
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("CFloat32 cannot be written", done.stderr)
        done = run(["gdal_translate", "-of", "INGR", "-co", "DATA_TYPE=32", grey,
                    os.path.join(self.work, "cmyk.cot")])
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("DATA_TYPE=32", done.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.work, "cmyk.cot")))
        done = run(["gdal_translate", "-of", "INGR", "-co", "DATA_TYPE=28", grey,
                    os.path.join(self.work, "bands.cot")])
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("holds 3 bands, the source has 1", done.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.work, "bands.cot")))

    def test_create_copy_writes_jpeg_tiles(self):
        if ARGS.without_jpeg:
            self.skipTest("the library was built without libjpeg")
        cases = [("type28-rgb-sunset.cot", ["DATA_TYPE=31", "JPEG_QUALITY=75"], "31", "256", 75),
                 ("type02-grey.cot", ["DATA_TYPE=30", "BLOCKSIZE=16"], "30", "16", 30)]
        for sample, options, tile_type, tile_size, quality in cases:
            with self.subTest(sample=sample):
                source = os.path.join(ARGS.samples, sample)
                _, _, want = library_read(source, os.path.join(self.work, "source.raw"))
                out = self.translate(source, f"jpeg-{tile_type}.cot", *options)
                _, _, have = library_read(out, os.path.join(self.work, "written.raw"))
                # JPEG is lossy: close to the source, every sample within a few levels on
                # average.
                self.assertEqual(len(have), len(want))
                error = sum(abs(a - b) for a, b in zip(have, want)) / len(want)
                self.assertLess(error, 4, f"mean difference {error}")
                dataset = gdal.Open(out)
                self.assertEqual(dataset.GetMetadataItem("INGR_DATA_TYPE"), "65")
                self.assertEqual(dataset.GetMetadataItem("INGR_TILE_TYPE"), tile_type)
                self.assertEqual(dataset.GetMetadataItem("INGR_TILE_SIZE"), tile_size)
                with open(out, "rb") as written:
                    header = written.read(2048)
                packet = struct.unpack_from("<I", header, 512 + 28)[0]
                self.assertEqual(struct.unpack_from("<HHIHH", header, packet), (2, 12, 32, 0, quality))
        # A palette is not blurred into other colours.
        done = run(["gdal_translate", "-of", "INGR", "-co", "DATA_TYPE=30",
                    os.path.join(ARGS.samples, "type02-palette-map.cot"),
                    os.path.join(self.work, "palette-jpeg.cot")])
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("a paletted band is not written as JPEG", done.stderr)

    def test_create_band_by_band_block_by_block_in_memory(self):
        driver = gdal.GetDriverByName("INGR")
        for code, bands, gdal_type, fmt in (("2", 1, gdal.GDT_Byte, "B"), ("3", 1, gdal.GDT_UInt16, "H"),
                                            ("4", 1, gdal.GDT_UInt32, "I"), ("5", 1, gdal.GDT_Float32, "f"),
                                            ("6", 1, gdal.GDT_Float64, "d"), ("28", 3, gdal.GDT_Byte, "B")):
            with self.subTest(data_type=code):
                width, height = 300, 2000  # several blocks of rows
                path = f"/vsimem/created-{code}.cot"
                dataset = driver.Create(path, width, height, bands, gdal_type, ["DATA_TYPE=" + code])
                self.assertIsNotNone(dataset)
                dataset.SetGeoTransform((1000.0, 2.0, 0.0, 5000.0, 0.0, -2.0))
                dataset.SetMetadataItem("INGR_RESOLUTION_DPI", "400")
                if bands == 1 and code == "2":
                    table = gdal.ColorTable()
                    for i in range(256):
                        table.SetColorEntry(i, (i, 255 - i, i // 2, 255))
                    dataset.GetRasterBand(1).SetColorTable(table)
                values = {}
                # The last band first, the bottom rows first.
                for b in range(bands, 0, -1):
                    for top in (1500, 0, 700):
                        rows = 500 if top != 700 else 800
                        samples = [(b * 31 + (top + r) * 7 + x) % 200 for r in range(rows) for x in range(width)]
                        values[(b, top)] = samples
                        dataset.GetRasterBand(b).WriteRaster(0, top, width, rows,
                                                             struct.pack(f"<{len(samples)}{fmt}", *samples))
                dataset = None
                read = gdal.Open(path)
                self.assertEqual(read.GetMetadataItem("INGR_DATA_TYPE"), code)
                self.assertEqual(read.GetMetadataItem("INGR_RESOLUTION_DPI"), "400")
                for (b, top), samples in values.items():
                    rows = len(samples) // width
                    data = read.GetRasterBand(b).ReadRaster(0, top, width, rows, buf_type=gdal_type)
                    self.assertEqual(list(struct.unpack(f"<{len(samples)}{fmt}", data)),
                                     [float(v) if fmt in "fd" else v for v in samples])
                if code == "2":
                    self.assertEqual(read.GetRasterBand(1).GetColorTable().GetColorEntry(7), (7, 248, 3, 255))
                read = None
                gdal.Unlink(path)

    def test_create_refuses_compressed_types(self):
        driver = gdal.GetDriverByName("INGR")
        gdal.PushErrorHandler("CPLQuietErrorHandler")
        dataset = driver.Create("/vsimem/g4.cit", 10, 10, 1, gdal.GDT_Byte, ["DATA_TYPE=24"])
        message = gdal.GetLastErrorMsg()
        gdal.PopErrorHandler()
        self.assertIsNone(dataset)
        self.assertIn("CreateCopy", message)


CASES = {"formats": Formats, "checksums": Checksums, "translate": Translate,
         "python-tiled": PythonTiled, "damage": Damage, "georeferencing": Georeferencing,
         "create": Create}


def main():
    global ARGS, gdal
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--plugins", required=True)
    parser.add_argument("--dump", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("--real-samples", required=True)
    parser.add_argument("--convert", help="ingr-convert, whose TIFF outputs translate compares")
    parser.add_argument("--without-jpeg", action="store_true",
                        help="the library was built without libjpeg: JPEG samples are left out")
    ARGS = parser.parse_args()
    if shutil.which("gdalinfo") is None or shutil.which("gdal_translate") is None:
        print("GDAL's tools are not installed (apt-get install gdal-bin): skipped")
        return SKIPPED
    if ARGS.case == "checksums" and not os.path.isdir(ARGS.real_samples):
        print(f"{ARGS.real_samples} is absent: skipped")
        return SKIPPED
    # The bindings find the plugin the same way the tools do.
    os.environ["GDAL_DRIVER_PATH"] = ARGS.plugins
    try:
        from osgeo import gdal as bindings
    except ImportError:
        print("GDAL's Python bindings are not installed (apt-get install python3-gdal): skipped")
        return SKIPPED
    gdal = bindings
    gdal.AllRegister()
    if gdal.GetDriverByName("INGR") is None:
        print(f"the INGR driver did not load from {ARGS.plugins}")
        return 1
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(CASES[ARGS.case])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


gdal = None

if __name__ == "__main__":
    sys.exit(main())
