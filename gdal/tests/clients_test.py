#!/usr/bin/env python3
"""The INGR plugin in real clients: QGIS (its Python bindings, rendering offscreen) and
rasterio.

Usage: clients_test.py CASE --plugins DIR --convert INGR-CONVERT --dump PROGRAM
                       --samples DIR --real-samples DIR

CASE is qgis or rasterio. Exits 77 (skipped) when the client is not installed (apt-get
install python3-qgis, python3-rasterio) or ingr-convert writes no PNG in this build.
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
ARGS = None

# Samples that QGIS shows as pictures: 8-bit grey or with a colour table, bilevel, colour.
# Those without a colour table are drawn as their values say (grey levels as they are, a
# bilevel 1 black), which is what ingr-convert's PNG shows.
BUNDLED = [
    "type02-bottom-first.cot", "type02-grey.cot", "type02-palette-map.cot", "type09-runlength.cot",
    "type10-map.cot", "type24-group4.cit", "type27-colour.rgb", "type28-rgb-sunset.cot",
    "type29-byteruns.cot", "type65-grey-rotated90.cot", "type65-grey-tiles.cot",
    "type65-group4-rotated270.cit", "type65-group4-tiles.cit", "type65-map-runs-tiles.cot",
    "type65-runlength-tiles.cot",
]
REAL = ["8bit_pal.cot", "8bit_rgb.cot", "frmt02.cot", "frmt09.cot", "frmt09t.cot", "frmt10.cot",
        "frmt24.cit", "frmt27.cot", "frmt28.cot"]


def convert(source, target):
    done = subprocess.run([ARGS.convert, source, target, "--force"], capture_output=True,
                          text=True)
    if done.returncode != 0:
        raise AssertionError(f"ingr-convert {source}: {done.stderr}")


def georeferenced_bottom_first(folder):
    """The bundled bottom-first sample with a north-up matrix: y up, the translation the centre
    of the first stored pixel (the lower-left one)."""
    with open(os.path.join(ARGS.samples, "type02-bottom-first.cot"), "rb") as sample:
        data = bytearray(sample.read())
    struct.pack_into("<16d", data, 56, 30, 0, 0, 500015, 0, 30, 0, 4100015, 0, 0, 1, 0, 0, 0, 0, 1)
    path = os.path.join(folder, "bottom-first-map.cot")
    with open(path, "wb") as out:
        out.write(bytes(data))
    return path


class QgisRendering(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        from qgis.core import QgsApplication
        cls.app = QgsApplication([], False)
        # Debian's QGIS lives under /usr; without its prefix its providers are not found.
        cls.app.setPrefixPath("/usr", True)
        cls.app.initQgis()
        cls.work = tempfile.mkdtemp(prefix="ingr-qgis-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def render(self, uri, name):
        """The layer drawn 1:1: one output pixel per raster pixel, over its whole extent."""
        from qgis.core import (QgsMapRendererSequentialJob, QgsMapSettings, QgsRasterLayer,
                               QgsMultiBandColorRenderer, QgsSingleBandGrayRenderer,
                               QgsPalettedRasterRenderer)
        from qgis.PyQt.QtCore import QSize
        from qgis.PyQt.QtGui import QColor
        layer = QgsRasterLayer(uri, name, "gdal")
        if not layer.isValid():
            self.fail(f"{uri}: QGIS cannot open it")
        provider = layer.dataProvider()
        # Values as they are: no contrast stretch, a table's colours, a bilevel 1 black.
        if layer.bandCount() == 3:
            layer.setRenderer(QgsMultiBandColorRenderer(provider, 1, 2, 3))
        elif provider.colorTable(1):
            self.assertIsInstance(layer.renderer(), QgsPalettedRasterRenderer)
        elif self.bilevel(uri):
            classes = [QgsPalettedRasterRenderer.Class(0, QColor(255, 255, 255), "0"),
                       QgsPalettedRasterRenderer.Class(1, QColor(0, 0, 0), "1")]
            layer.setRenderer(QgsPalettedRasterRenderer(provider, 1, classes))
        else:
            layer.setRenderer(QgsSingleBandGrayRenderer(provider, 1))
        settings = QgsMapSettings()
        settings.setLayers([layer])
        settings.setDestinationCrs(layer.crs())
        settings.setOutputSize(QSize(layer.width(), layer.height()))
        settings.setExtent(layer.extent())
        settings.setBackgroundColor(QColor(255, 0, 255))
        job = QgsMapRendererSequentialJob(settings)
        job.start()
        job.waitForFinished()
        return layer, job.renderedImage()

    @staticmethod
    def bilevel(uri):
        from osgeo import gdal
        dataset = gdal.OpenEx(uri.split("|")[0])
        return dataset.GetRasterBand(1).GetMetadataItem("NBITS", "IMAGE_STRUCTURE") == "1"

    def expect_same_picture(self, image, png, name):
        from qgis.PyQt.QtGui import QImage
        want = QImage(png)
        self.assertFalse(want.isNull(), png)
        self.assertEqual((image.width(), image.height()), (want.width(), want.height()), name)
        image = image.convertToFormat(QImage.Format_RGB32)
        want = want.convertToFormat(QImage.Format_RGB32)
        for y in range(want.height()):
            for x in range(want.width()):
                if image.pixel(x, y) != want.pixel(x, y):
                    self.fail(f"{name}: pixel {x},{y} is {image.pixel(x, y):08x} in QGIS, "
                              f"{want.pixel(x, y):08x} in ingr-convert's picture")

    def test_samples_upright(self):
        files = [os.path.join(ARGS.samples, n) for n in BUNDLED]
        if os.path.isdir(ARGS.real_samples):
            files += [os.path.join(ARGS.real_samples, n) for n in REAL]
        for path in files:
            name = os.path.basename(path)
            with self.subTest(file=name):
                png = os.path.join(self.work, name + ".png")
                convert(path, png)
                _, image = self.render(path + "|option:UPRIGHT=YES", name)
                self.expect_same_picture(image, png, name)

    def test_georeferenced_bottom_first_in_stored_order(self):
        path = georeferenced_bottom_first(self.work)
        png = os.path.join(self.work, "bottom-first-map.png")
        convert(path, png)
        layer, image = self.render(path, "bottom-first-map")
        # 40 x 48 pixels of 30 units; the first stored pixel's centre is the lower-left one's.
        extent = layer.extent()
        self.assertAlmostEqual(extent.xMinimum(), 500000)
        self.assertAlmostEqual(extent.yMinimum(), 4100000)
        self.assertAlmostEqual(extent.xMaximum(), 500000 + 40 * 30)
        self.assertAlmostEqual(extent.yMaximum(), 4100000 + 48 * 30)
        self.expect_same_picture(image, png, "bottom-first-map.cot")


class Rasterio(unittest.TestCase):
    def library_rows(self, path):
        raw = tempfile.NamedTemporaryFile(delete=False)
        raw.close()
        try:
            done = subprocess.run([ARGS.dump, path, raw.name], capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            words = done.stdout.split()
            with open(raw.name, "rb") as data:
                return [int(w) for w in words[:5]], words[5:], data.read()
        finally:
            os.unlink(raw.name)

    def test_open_window_and_transform(self):
        import numpy
        import rasterio
        from rasterio.windows import Window
        path = os.path.join(ARGS.samples, "type04-georeferenced.cot")
        (width, height, bands, sample_bytes, _), transform, raw = self.library_rows(path)
        with rasterio.open(path) as dataset:
            self.assertEqual(dataset.driver, "INGR")
            self.assertEqual((dataset.width, dataset.height, dataset.count),
                             (width, height, bands))
            self.assertEqual(dataset.dtypes[0], "uint32")
            # North-up, 60-unit pixels, upper-left corner (440690, 3751290).
            self.assertEqual(tuple(dataset.transform)[:6], (60, 0, 440690, 0, -60, 3751290))
            self.assertEqual([float(t) for t in transform],
                             [440690, 60, 0, 3751290, 0, -60])
            window = dataset.read(1, window=Window(5, 7, 20, 11))
        whole = numpy.frombuffer(raw, dtype=numpy.uint32).reshape(height, width)
        self.assertTrue((window == whole[7:18, 5:25]).all())

    def test_upright_open_option(self):
        import numpy
        import rasterio
        path = os.path.join(ARGS.samples, "type02-bottom-first.cot")
        (width, height, _, _, _), _, raw = self.library_rows(path)
        stored = numpy.frombuffer(raw, dtype=numpy.uint8).reshape(height, width)
        with rasterio.open(path, UPRIGHT="YES") as dataset:
            self.assertTrue((dataset.read(1) == stored[::-1]).all())
        with rasterio.open(path) as dataset:
            self.assertTrue((dataset.read(1) == stored).all())


CASES = {"qgis": QgisRendering, "rasterio": Rasterio}


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--plugins", required=True)
    parser.add_argument("--convert", required=True)
    parser.add_argument("--dump", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("--real-samples", required=True)
    ARGS = parser.parse_args()
    # GDAL reads its plugin folder when it registers its drivers: set before any import.
    os.environ["GDAL_DRIVER_PATH"] = ARGS.plugins
    os.environ["QT_QPA_PLATFORM"] = "offscreen"
    # QGIS would leave .aux.xml files of statistics beside the samples.
    os.environ["GDAL_PAM_ENABLED"] = "NO"
    try:
        if ARGS.case == "qgis":
            import qgis.core  # noqa: F401
        else:
            import rasterio  # noqa: F401
    except ImportError:
        package = "python3-qgis" if ARGS.case == "qgis" else "python3-rasterio"
        print(f"{ARGS.case} is not installed (apt-get install {package}): skipped")
        return SKIPPED
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(CASES[ARGS.case])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
