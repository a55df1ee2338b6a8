/*
 * Paints synthetic pictures from a seed or from pixel coordinates alone. The two bilevel makers
 * build a glyph set from a seeded Random, draw on a fresh image step by step, and scatter dots
 * last so that the light ones punch holes in ink already laid. One Random serves a whole picture,
 * so adding, removing or moving a draw changes what follows it. The grey and colour makers keep no
 * state between calls: their pixels depend on position and HashPosition, so lines can be made in
 * any order.
 */
#include "TestPictures.h"

#include <algorithm>
#include <array>

#include "Random.h"

namespace qzbench {

namespace {

// A glyph is two to four strokes out of a small set, so that text has letter-like shapes
// with stems, bars and bowls instead of plain boxes.
struct GlyphShape {
    std::uint32_t strokes;  // bit k: stroke k of DrawGlyph
    std::int32_t widthPercent;
};

std::array<GlyphShape, 48> MakeGlyphSet(Random& random) {
    // The braces zero the shapes first, which matters because strokes is only ever ORed into.
    std::array<GlyphShape, 48> glyphs{};
    for (GlyphShape& glyph : glyphs) {
        const std::int32_t count = random.Between(2, 4);
        // Two draws can pick the same bit, so a glyph may end with fewer distinct strokes than
        // count, but it has at least one.
        for (std::int32_t i = 0; i < count; ++i) glyph.strokes |= 1u << random.Between(0, 9);
        glyph.widthPercent = random.Between(45, 100);
    }
    return glyphs;
}

// Turns the set bits into ink in a box that is height tall and widthPercent of that wide: height
// 40 at 75 percent gives w = 30. The ascender leaves the box: it starts height / 3 above y, so
// lines of text need that much room over them.
void DrawGlyph(BilevelImage& image, const GlyphShape& glyph, std::int32_t x, std::int32_t y,
               std::int32_t height, std::int32_t stroke) {
    const std::int32_t w = height * glyph.widthPercent / 100;
    const std::int32_t x1 = x + w;
    const std::int32_t mid = y + height / 2;
    const std::int32_t bottom = y + height;
    for (std::int32_t k = 0; k < 10; ++k) {
        if ((glyph.strokes & (1u << k)) == 0) continue;
        switch (k) {
            case 0:
                image.FillRect(x, y, x + stroke, bottom);
                break;  // left stem
            case 1:
                image.FillRect(x1 - stroke, y, x1, bottom);
                break;  // right stem
            case 2:
                image.FillRect(x, y, x1, y + stroke);
                break;  // top bar
            case 3:
                // The extra 1 keeps an odd stroke at its full thickness: stroke 5 runs from mid -
                // 2 up to, but not including, mid + 3.
                image.FillRect(x, mid - stroke / 2, x1, mid + stroke / 2 + 1);
                break;
            case 4:
                image.FillRect(x, bottom - stroke, x1, bottom);
                break;  // base bar
            case 5:
                image.DrawLine(x, bottom, x1, y, stroke);
                break;  // slash
            case 6:
                image.DrawLine(x, y, x1, bottom, stroke);
                break;  // backslash
            case 7:
                // MakeGlyphSet keeps widthPercent at 100 or less, so w is the smaller side and
                // sets the radius of this bowl.
                image.DrawRing(x + w / 2, mid, std::min(w, height) / 2, stroke);
                break;
            case 8:
                image.FillRect(x + w / 2 - stroke / 2, y, x + w / 2 + stroke / 2 + 1, bottom);
                break;  // middle stem
            default:
                image.FillRect(x, y - height / 3, x + stroke, bottom);
                break;  // ascender
        }
    }
}

// A run of words from (x, y) with glyphs `height` pixels tall; returns where it ended.
std::int32_t DrawWords(BilevelImage& image, Random& random,
                       const std::array<GlyphShape, 48>& glyphs, std::int32_t x, std::int32_t y,
                       std::int32_t height, std::int32_t stroke, std::int32_t glyphCount,
                       std::int32_t right) {
    // A space uses up one of glyphCount too. The right edge is tested before a glyph is drawn, so
    // the last glyph can reach past it; a start at or beyond right draws nothing and takes nothing
    // from random.
    for (std::int32_t i = 0; i < glyphCount && x < right; ++i) {
        if (random.Chance(180)) {
            x += height * 2 / 3;  // a space between words
            continue;
        }
        const GlyphShape& glyph = glyphs[static_cast<std::size_t>(random.Between(0, 47))];
        DrawGlyph(image, glyph, x, y, height, stroke);
        // Glyph width plus a gap: height 42 at 50 percent advances 21 + 7 = 28 pixels. The lower
        // bound of 2 applies to glyphs under 12 pixels tall.
        x += height * glyph.widthPercent / 100 + std::max(2, height / 6);
    }
    return x;
}

void AddDots(BilevelImage& image, Random& random, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int32_t x = random.Between(0, image.Width() - 1);
        const std::int32_t y = random.Between(0, image.Height() - 1);
        const std::int32_t size = random.Chance(700) ? 1 : random.Between(2, 3);
        // Mostly dark dots on paper, some light holes in ink.
        image.FillRect(x, y, x + size, y + size, !random.Chance(250));
    }
}

}  // namespace

BilevelImage MakeScannedDrawing(std::int32_t width, std::int32_t height, std::uint64_t seed) {
    BilevelImage image(width, height);
    Random random(seed);
    const auto glyphs = MakeGlyphSet(random);
    // The shorter side sets the margin on all four sides: 6000 pixels give 100.
    const std::int32_t margin = std::min(width, height) / 60;

    // Frame: a heavy outer border and a thin inner one.
    const std::int32_t l = margin, t = margin, r = width - margin, b = height - margin;
    image.FillRect(l, t, r, t + 10);
    image.FillRect(l, b - 10, r, b);
    image.FillRect(l, t, l + 10, b);
    image.FillRect(r - 10, t, r, b);
    image.FillRect(l + 40, t + 40, r - 40, t + 43);
    image.FillRect(l + 40, b - 43, r - 40, b - 40);
    image.FillRect(l + 40, t + 40, l + 43, b - 40);
    image.FillRect(r - 43, t + 40, r - 40, b - 40);

    // Title block in the lower right corner: ruled cells with text.
    const std::int32_t tbLeft = r - width / 4, tbTop = b - height / 8;
    for (std::int32_t row = 0; row <= 6; ++row) {
        // Multiplying before dividing puts the rounding in the middle rules only. Row 6 lands
        // exactly on b - 40, the outer edge of the thin frame, whatever the cell height.
        const std::int32_t y = tbTop + row * (b - 40 - tbTop) / 6;
        image.FillRect(tbLeft, y, r - 40, y + 4);
        DrawWords(image, random, glyphs, tbLeft + 30, y + 25, 40, 5, 30, r - 80);
    }
    image.FillRect(tbLeft, tbTop, tbLeft + 4, b - 40);

    // Random positions come from this area, left of the title block and inside the thin frame. It
    // must not be empty: a 1200-pixel width with margin 20 gives innerL = 100 and innerR = 840,
    // but a very small picture would turn the bounds around.
    const std::int32_t innerL = l + 80, innerT = t + 80, innerR = tbLeft - 40, innerB = b - 80;
    auto randomX = [&] { return random.Between(innerL, innerR); };
    auto randomY = [&] { return random.Between(innerT, innerB); };

    // Walls and outlines: heavy strokes along the axes.
    const std::int64_t area = static_cast<std::int64_t>(width) * height;
    // Scales a count with the picture's area so that the density stays alike: 500 at 140,000,000
    // pixels becomes 250 at half that. Small pictures still get one of each kind, since a quotient
    // of 0 is raised to 1. The area is 64-bit because the product exceeds 32 bits.
    const auto scaled = [&](std::int64_t perA0) {
        return static_cast<std::int32_t>(std::max<std::int64_t>(1, perA0 * area / 140000000));
    };
    for (std::int32_t i = 0; i < scaled(500); ++i) {
        // Separate declarators are evaluated from left to right, so x, y and len take their random
        // numbers in that order.
        const std::int32_t x = randomX(), y = randomY(), len = random.Between(200, 4000);
        const std::int32_t thick = random.Between(3, 12);
        if (random.Chance(500))
            image.FillRect(x, y, std::min(x + len, innerR), y + thick);
        else
            image.FillRect(x, y, x + thick, std::min(y + len, innerB));
    }
    // Dimension lines: thin, with a number beside them.
    for (std::int32_t i = 0; i < scaled(400); ++i) {
        const std::int32_t x = randomX(), y = randomY(), len = random.Between(300, 3000);
        image.FillRect(x, y, std::min(x + len, innerR), y + 2);
        // The tick reaches 20 rows above and 20 below the 2-row line.
        image.FillRect(x, y - 20, x + 2, y + 22);
        // The number is placed by the full len, even when the line was cut at innerR. Its start
        // may then lie beyond innerR, in which case DrawWords leaves it out.
        DrawWords(image, random, glyphs, x + len / 2 - 60, y - 40, 30, 3, 4, innerR);
    }
    // Slanted lines and circles.
    for (std::int32_t i = 0; i < scaled(250); ++i) {
        image.DrawLine(randomX(), randomY(), randomX(), randomY(), random.Between(2, 4));
    }
    for (std::int32_t i = 0; i < scaled(150); ++i) {
        image.DrawRing(randomX(), randomY(), random.Between(20, 600), random.Between(2, 5));
    }
    // Hatched sections.
    for (std::int32_t i = 0; i < scaled(70); ++i) {
        const std::int32_t x = randomX(), y = randomY();
        // Cutting at innerR and innerB cannot turn the rectangle around, because x and y were
        // drawn from ranges that end there.
        const std::int32_t x1 = std::min(x + random.Between(200, 1500), innerR);
        const std::int32_t y1 = std::min(y + random.Between(200, 1200), innerB);
        image.Hatch(x, y, x1, y1, random.Between(16, 30), 2);
        image.FillRect(x, y, x1, y + 3);
        image.FillRect(x, y1 - 3, x1, y1);
    }
    // Labels, and a few paragraphs of notes.
    for (std::int32_t i = 0; i < scaled(350); ++i) {
        DrawWords(image, random, glyphs, randomX(), randomY(), random.Between(22, 40), 3,
                  random.Between(3, 20), innerR);
    }
    for (std::int32_t i = 0; i < scaled(10); ++i) {
        const std::int32_t x = randomX(), y = randomY();
        for (std::int32_t line = 0; line < 10; ++line) {
            // A pitch of 45 leaves 17 rows below glyphs 28 tall, enough for the 9 rows of an
            // ascender on the next line.
            DrawWords(image, random, glyphs, x, y + line * 45, 28, 3, 60, innerR);
        }
    }
    // One dot for 2000 pixels: 70,000 dots on 140,000,000 pixels.
    AddDots(image, random, area / 2000);
    return image;
}

BilevelImage MakeTextPage(std::int32_t width, std::int32_t height, std::uint64_t seed) {
    BilevelImage image(width, height);
    Random random(seed);
    const auto glyphs = MakeGlyphSet(random);
    const std::int32_t margin = width / 10;
    const std::int32_t glyphHeight = 42, pitch = 80, stroke = 6;
    // A line is started only if its whole pitch fits above the bottom margin. With width 5000 and
    // height 7000 the margin is 500, y runs from 500 to 6340, and the page gets 74 lines.
    for (std::int32_t y = margin; y + pitch < height - margin; y += pitch) {
        // A short last line ends each paragraph now and then.
        const std::int32_t right =
            random.Chance(120) ? random.Between(width / 3, width - margin) : width - margin;
        // The limit of 1000 steps is there to be out of reach: the narrowest step is 18 + 7 = 25
        // pixels, so the right edge ends any line shorter than 25,000 pixels.
        DrawWords(image, random, glyphs, margin, y, glyphHeight, stroke, 1000, right);
    }
    AddDots(image, random, static_cast<std::int64_t>(width) * height / 20000);
    return image;
}

void MakeGreyLine(std::uint32_t y, std::uint32_t width, std::uint8_t* grey) {
    for (std::uint32_t x = 0; x < width; ++x) {
        // The shade rises by one for 40 pixels to the right or down and returns to 0 after 255. At
        // x = 400, y = 80 it is 10 + 2 = 12.
        const std::uint32_t shade = (x / 40 + y / 40) & 0xFF;
        // Grain adds 0 to 15, and the cast wraps the sum: 250 + 15 = 265 is stored as 9.
        grey[x] = static_cast<std::uint8_t>(shade + (HashPosition(x, y, 2) & 0x0F));
    }
}

void MakeColourLine(std::uint32_t y, std::uint32_t width, std::uint8_t* red, std::uint8_t* green,
                    std::uint8_t* blue) {
    // Cells of 125 x 125 pixels; a third of them are textured, the rest one flat colour.
    constexpr std::uint32_t cell = 125;
    for (std::uint32_t x0 = 0; x0 < width; x0 += cell) {
        // The last cell is cut at the width: 300 pixels give cells of 125, 125 and 50.
        const std::uint32_t x1 = std::min(width, x0 + cell);
        // Hashing the cell's indices instead of the pixel's gives the 125 lines of a cell the same
        // colour without remembering it between calls.
        const std::uint32_t colour = HashPosition(x0 / cell, y / cell, 27);
        if (colour % 3 == 0) {
            for (std::uint32_t x = x0; x < x1; ++x) {
                const std::uint32_t grain = HashPosition(x, y, 28);
                // The three planes take different bytes of one hash, and the grain adds 0 to 31 to
                // each. Sums over 255 wrap, so a base of 240 with grain 31 becomes 15.
                red[x] = static_cast<std::uint8_t>((colour >> 8) + (grain & 0x1F));
                green[x] = static_cast<std::uint8_t>((colour >> 16) + (grain >> 8 & 0x1F));
                blue[x] = static_cast<std::uint8_t>((colour >> 24) + (grain >> 16 & 0x1F));
            }
        } else {
            std::fill(red + x0, red + x1, static_cast<std::uint8_t>(colour >> 8));
            std::fill(green + x0, green + x1, static_cast<std::uint8_t>(colour >> 16));
            std::fill(blue + x0, blue + x1, static_cast<std::uint8_t>(colour >> 24));
        }
    }
}

}  // namespace qzbench
