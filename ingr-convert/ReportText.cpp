// The words of --info and --check, in text and JSON.
#include "Report.h"

#include <cstdio>
#include <cstring>

#include "JsonText.h"

namespace ingrconvert {

namespace {

// Has no default label, so a value outside the enum leaves the switch and is worded as unsigned.
// ColourTableName and DamageKindWord fall through to their last word in the same way.
const char* SampleFormatName(ingr_sample_format format) {
    switch (format) {
        case INGR_SAMPLE_SIGNED:
            return "signed";
        case INGR_SAMPLE_FLOAT:
            return "float";
        case INGR_SAMPLE_UNSIGNED:
            break;
    }
    return "unsigned";
}

const char* ColourTableName(ingr_colour_table_type type) {
    switch (type) {
        case INGR_COLOUR_TABLE_IGDS:
            return "IGDS";
        case INGR_COLOUR_TABLE_ENVIRON_V:
            return "Environ-V";
        case INGR_COLOUR_TABLE_NONE:
            break;
    }
    return "none";
}

// A code for which the library has an empty name is shown as the bare number, without empty
// brackets.
std::string TypeText(std::uint32_t code) {
    const std::string name = ingr_data_type_name(code);
    return std::to_string(code) + (name.empty() ? "" : " (" + name + ")");
}

// Ten significant digits with trailing zeros dropped: 300.0 gives "300", 1234567.891234 gives
// "1234567.891", and 12345678901 turns to "1.23456789e+10". Only the text reports round like this;
// the JSON ones go through JsonNumber. The longest result is well under the 40 bytes.
std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string ResolutionText(const ingr_info& info) {
    // The raw header value follows even when no dpi came of it, so a reader can still see what the
    // file holds.
    std::string text = info.dpi > 0 ? Number(info.dpi) + " dpi" : "none";
    return text + " (header value " + std::to_string(info.device_resolution) + ")";
}

std::string MatrixText(const ingr_info& info) {
    if (!info.has_matrix) return "none";
    std::string text = "[";
    // A semicolon opens each new group of four, at i = 4, 8 and 12, so the 16 values read as four
    // rows.
    for (int i = 0; i < 16; ++i)
        text += (i == 0 ? "" : i % 4 == 0 ? "; " : " ") + Number(info.matrix[i]);
    return text + "]";
}

// The six values follow X = t[0] + column * t[1] + row * t[2] and Y = t[3] + column * t[4] + row *
// t[5]. North is up when neither axis is turned, X grows to the right and Y falls going down:
// {1000, 2, 0, 5000, 0, -2} passes, and the same with +2 at the end does not.
bool NorthUp(const double* t) {
    return t[2] == 0 && t[4] == 0 && t[1] > 0 && t[5] < 0;
}

// Where the upright picture lies: its upper-left corner, the pixel size with its signs (X
// per column, Y per row), and whether north is up; or why the matrix places nothing.
std::string GeoreferencingText(const FileReport& r) {
    if (r.georef == INGR_GEOREF_NONE) return "none";
    // A matrix that is there but places nothing keeps its reason, apart from the plain "none" of a
    // file without one. The explicit std::string is needed because two C strings cannot be added.
    if (r.georef != INGR_GEOREF_OK)
        return std::string("none: ") + ingr_georef_status_text(r.georef);
    const double* t = r.uprightMap;
    std::string text = "upper-left corner (" + Number(t[0]) + ", " + Number(t[3]) + "), pixel " +
                       Number(t[1]) + " x " + Number(t[5]);
    if (NorthUp(t)) return text + ", north-up";
    // Must come before the mirrored case, which takes whatever is left. The row step is how far X
    // moves per row, the column step how far Y moves per column.
    if (t[2] != 0 || t[4] != 0)
        return text + ", not north-up: turned (row step " + Number(t[2]) + ", column step " +
               Number(t[4]) + ")";
    // Neither axis is turned here, so the pixel size alone failed NorthUp, as with a pixel of 2 x
    // 2, where Y grows downwards.
    return text + ", not north-up: mirrored";
}

// Gives one of three JSON shapes: null without georeferencing, an object with only "problem" when
// the matrix places nothing, or the six numbers with "northUp". The sign and turn details of the
// text report are left for the reader to take from the numbers.
std::string GeoreferencingJson(const FileReport& r) {
    if (r.georef != INGR_GEOREF_OK) {
        if (r.georef == INGR_GEOREF_NONE) return "null";
        return "{\"problem\": " + JsonString(ingr_georef_status_text(r.georef)) + "}";
    }
    const double* t = r.uprightMap;
    std::string out = "{\"geoTransform\": [";
    for (int k = 0; k < 6; ++k) out += (k == 0 ? "" : ", ") + JsonNumber(t[k]);
    return out + "], \"northUp\": " + (NorthUp(t) ? "true" : "false") + "}";
}

// JPEG tiles: the quality and whether its tables are known for sure.
std::string JpegQualityText(const ingr_info& i) {
    std::string text = std::to_string(i.jpeg_quality) +
                       (i.jpeg_quality_stored ? " (stored)" : " (none stored: the usual 30)");
    if (!i.jpeg_quality_verified) {
        text += "; this quality is unverified: read with the quality-30 tables unhalved";
    }
    return text;
}

std::string DamageSummary(const FileReport& r) {
    // Has to be asked first: r.damage is filled in only by a check, so without one it must not be
    // reported as "none".
    if (!r.checked) return "not checked (--check decodes)";
    if (!r.problem.empty()) return "cannot be read: " + r.problem;
    // The test of r.info also guards the dereference in the return below.
    if (r.damage.kind == INGR_DAMAGE_NONE || !r.info) return "none";
    return DamageWithCounts(r.damage, *r.info);
}

void Field(std::string& out, const char* name, const std::string& value) {
    char label[24];
    // Two spaces and a name padded to 17 put each value at the 20th character. The longest name in
    // use, "minimum/maximum" with 15, still leaves two spaces before its value. A name above 17
    // would push its value out of line, and one above 21 would be cut to fit the label.
    std::snprintf(label, sizeof label, "  %-17s", name);
    out += label + value + "\n";
}

std::string RefusalJson(const ingr_error& error) {
    // All four keys are written every time, null where they do not apply, and "dataType" has a
    // value only when the type was the reason for the refusal. strnlen bounds the read of the
    // field name, so one that fills its array with no terminator is not read past the end.
    return "{\"status\": " + JsonString(ingr_status_text(error.status)) +
           ", \"message\": " + JsonString(ToolRefusalText(error)) + ", \"field\": " +
           (error.field[0] != '\0'
                ? JsonString(std::string(error.field, strnlen(error.field, sizeof error.field)))
                : "null") +
           ", \"dataType\": " +
           (error.status == INGR_UNSUPPORTED_TYPE ? std::to_string(error.data_type) : "null") + "}";
}

// damage.kind in the JSON reports.
const char* DamageKindWord(ingr_damage_kind kind) {
    switch (kind) {
        case INGR_DAMAGE_END_OF_DATA:
            return "end_of_data";
        case INGR_DAMAGE_CORRUPT_GROUP4:
            return "corrupt_group4";
        case INGR_DAMAGE_CORRUPT_RUNS:
            return "corrupt_runs";
        case INGR_DAMAGE_BAD_LINE_HEADER:
            return "bad_line_header";
        case INGR_DAMAGE_UNKNOWN_CODE:
            return "unknown_code";
        case INGR_DAMAGE_BAD_TILE:
            return "bad_tile";
        case INGR_DAMAGE_CORRUPT_JPEG:
            return "corrupt_jpeg";
        case INGR_DAMAGE_NONE:
            break;
    }
    // DamageJson answers null for INGR_DAMAGE_NONE before it asks for a word, so from there this
    // is reached only by a kind without a case above.
    return "none";
}

// The value's JSON type varies: the string "not checked", null when a check found nothing, or an
// object. Whoever reads the reports must allow for all three. "unreadable" is a kind of its own
// for a read that failed outright, and its object carries no line or tile counts.
std::string DamageJson(const FileReport& r) {
    if (!r.checked) return "\"not checked\"";
    if (!r.problem.empty())
        return "{\"kind\": \"unreadable\", \"description\": " + JsonString(r.problem) + "}";
    const ingr_damage& d = r.damage;
    if (d.kind == INGR_DAMAGE_NONE) return "null";
    // Without tiles the count is 0, which turns both tile keys to null, so that "no tiles" differs
    // from "no damaged tiles", written as 0.
    const std::uint64_t tiles = r.info ? TileCount(*r.info) : 0;
    return "{\"kind\": " + JsonString(DamageKindWord(d.kind)) +
           ", \"line\": " + std::to_string(d.line) +
           ", \"linesDecoded\": " + std::to_string(d.lines_decoded) +
           ", \"linesRead\": " + std::to_string(d.lines_read) +
           ", \"damagedTiles\": " + (tiles != 0 ? std::to_string(d.damaged_tiles) : "null") +
           ", \"tiles\": " + (tiles != 0 ? std::to_string(tiles) : "null") +
           ", \"description\": " + JsonString(DamageText(d, r.info ? r.info->height : 0)) + "}";
}

// Returns bare members with no braces and no comma at either end; the caller supplies both. A
// member added here needs its own leading comma.
std::string InfoJsonFields(const ingr_info& i, const std::vector<ingr_rgb>& table) {
    auto n = [](auto v) { return std::to_string(v); };
    std::string out;
    out += "\"dataType\": " + n(i.data_type) +
           ", \"dataTypeName\": " + JsonString(ingr_data_type_name(i.data_type));
    // The same test as in FormatInfoText, and the two have to agree. For other types the tile keys
    // stay, with null.
    const bool tiled = i.data_type == 65;
    out += ", \"tileType\": " + (tiled ? n(i.tile_type) : "null") +
           ", \"tileSize\": " + (tiled ? n(i.tile_size) : "null");
    out += ", \"width\": " + n(i.width) + ", \"height\": " + n(i.height);
    out += ", \"bands\": " + n(i.bands) + ", \"bitsPerSample\": " + n(i.bits_per_sample);
    out += ", \"sampleFormat\": " + JsonString(SampleFormatName(i.sample_format));
    out += ", \"deviceResolution\": " + n(i.device_resolution) +
           ", \"dpi\": " + (i.dpi > 0 ? JsonNumber(i.dpi) : "null");
    out += ", \"orientation\": " + n(unsigned{i.orientation}) +
           ", \"orientationText\": " + JsonString(ingr_orientation_text(i.orientation));
    // One operand has to be a std::string, since a literal and the chosen C string cannot be
    // added.
    out += ", \"lineHeaders\": " + std::string(i.line_headers ? "true" : "false");
    out += ", \"version\": " + n(unsigned{i.version});
    out += ", \"colourTable\": {\"type\": " + JsonString(ColourTableName(i.colour_table_type)) +
           ", \"entries\": " + n(i.colour_entries) + ", \"first\": [";
    // Shows at most the first two colours as [red, green, blue], while "entries" gives the
    // header's count. An empty table leaves "first" as [].
    for (std::size_t k = 0; k < table.size() && k < 2; ++k) {
        out += (k == 0 ? "[" : ", [") + n(unsigned{table[k].red}) + ", " +
               n(unsigned{table[k].green}) + ", " + n(unsigned{table[k].blue}) + "]";
    }
    out += "]}";
    out += ", \"matrix\": ";
    if (i.has_matrix) {
        out += "[";
        // One flat array of 16 numbers in stored order, not the rows of four that MatrixText
        // shows.
        for (int k = 0; k < 16; ++k) out += (k == 0 ? "" : ", ") + JsonNumber(i.matrix[k]);
        out += "]";
    } else {
        out += "null";
    }
    out += ", \"minimum\": " + (i.has_min_max ? JsonNumber(i.minimum) : "null");
    out += ", \"maximum\": " + (i.has_min_max ? JsonNumber(i.maximum) : "null");
    out += ", \"dataOffset\": " + n(i.data_offset);
    out += ", \"jpegQuality\": " + (i.jpeg_quality != 0 ? n(i.jpeg_quality) : "null");
    // Three answers: null when the quality is 0, which stands for no JPEG quality, and otherwise
    // whether its tables are confirmed.
    out += ", \"jpegQualityVerified\": " + std::string(i.jpeg_quality == 0       ? "null"
                                                       : i.jpeg_quality_verified ? "true"
                                                                                 : "false");
    return out;
}

}  // namespace

std::string FormatInfoText(const std::vector<FileReport>& reports) {
    std::string out;
    for (const FileReport& r : reports) {
        out += r.file + "\n";
        // Without a header there is nothing but the refusal to tell, and the dereference of r.info
        // below relies on this exit.
        if (!r.info) {
            Field(out, "refused", ToolRefusalText(r.refusal));
            continue;
        }
        const ingr_info& i = *r.info;
        std::string type = TypeText(i.data_type);
        if (i.data_type == 65)
            type += ", tiles of type " + TypeText(i.tile_type) + ", " +
                    std::to_string(i.tile_size) + " pixels square";
        if (i.line_headers) type += ", line headers";
        Field(out, "data type", type);
        // Width and height are not swapped for orientations 0 to 3, so for those the upright
        // picture has them the other way round.
        Field(out, "size",
              std::to_string(i.width) + " x " + std::to_string(i.height) + " pixels as stored");
        Field(out, "samples",
              std::to_string(i.bands) + (i.bands == 1 ? " band, " : " bands, ") +
                  std::to_string(i.bits_per_sample) + "-bit " + SampleFormatName(i.sample_format));
        Field(out, "resolution", ResolutionText(i));
        std::string orientation =
            std::to_string(i.orientation) + ": " + ingr_orientation_text(i.orientation);
        // Lines stored as columns: what a viewer of the rows as stored sees turned.
        if (i.orientation < 4) {
            // Below 4 the byte lacks the bit linesAreRows of RowBands.cpp, the case ReadTurned
            // handles. Orientations 5 to 7 only reverse rows or their order, so they get no note.
            orientation +=
                "; converted with each line as a column, upright (--as-stored keeps the "
                "lines as rows)";
        }
        Field(out, "orientation", orientation);
        std::string table = ColourTableName(i.colour_table_type);
        if (i.colour_entries > 0) table += ", " + std::to_string(i.colour_entries) + " entries";
        Field(out, "colour table", table);
        Field(out, "matrix", MatrixText(i));
        Field(out, "georeferencing", GeoreferencingText(r));
        Field(out, "minimum/maximum",
              i.has_min_max ? Number(i.minimum) + " / " + Number(i.maximum) : "not stored");
        Field(out, "data offset",
              std::to_string(i.data_offset) + ", file version " + std::to_string(i.version));
        if (i.jpeg_quality != 0) Field(out, "JPEG quality", JpegQualityText(i));
        Field(out, "damage", DamageSummary(r));
    }
    return out;
}

std::string FormatInfoJson(const std::vector<FileReport>& reports) {
    std::string out = "[";
    for (std::size_t k = 0; k < reports.size(); ++k) {
        const FileReport& r = reports[k];
        // The separator goes before each object except the first, so no comma trails after the
        // last one, which JSON would not accept.
        out += k == 0 ? "\n  {" : ",\n  {";
        out += "\"file\": " + JsonString(r.file);
        out += ", \"refusal\": " + (r.info ? std::string("null") : RefusalJson(r.refusal));
        // A refused file has none of these keys, not even as null, so "refusal" has to be looked
        // at first.
        if (r.info) {
            out += ", " + InfoJsonFields(*r.info, r.colourTable);
            out += ", \"georeferencing\": " + GeoreferencingJson(r);
        }
        out += ", \"damage\": " + DamageJson(r) + "}";
    }
    // No reports give "[]" on one line; otherwise the closing bracket stands on a line of its own.
    return out + (reports.empty() ? "]\n" : "\n]\n");
}

namespace {

// Pixels read with tables no real file confirms: what a check cannot vouch for.
std::string UnverifiedNote(const FileReport& r) {
    // Empty when there is no header, no JPEG quality or a verified one, so callers can append the
    // result without a test of their own.
    if (!r.info || r.info->jpeg_quality == 0 || r.info->jpeg_quality_verified) return "";
    return "; JPEG quality " + std::to_string(r.info->jpeg_quality) +
           " is unverified (read with the quality-30 tables unhalved)";
}

}  // namespace

std::string FormatCheckText(const std::vector<FileReport>& reports) {
    std::string out;
    for (const FileReport& r : reports) {
        // Gives one line per file as long as every CheckResult has a case; a new value without one
        // would drop its file from the report.
        switch (ResultOf(r)) {
            case CheckResult::clean:
                // Dereferences r.info, and so relies on ResultOf calling a file clean only when
                // its header was read.
                out += r.file + ": clean (" + std::to_string(r.info->height) + " lines)" +
                       UnverifiedNote(r) + "\n";
                break;
            case CheckResult::damaged:
                out += r.file + ": damaged: " + DamageSummary(r) + UnverifiedNote(r) + "\n";
                break;
            case CheckResult::refused:
                // A refusal has two sources: a read that failed outright, told in r.problem, or
                // else the library's refusal of the header.
                out += r.file + ": refused: " +
                       (r.problem.empty() ? ToolRefusalText(r.refusal) : r.problem) + "\n";
                break;
        }
    }
    return out;
}

std::string FormatCheckJson(const std::vector<FileReport>& reports) {
    std::string out = "[";
    for (std::size_t k = 0; k < reports.size(); ++k) {
        const FileReport& r = reports[k];
        // Worked out once, so that "result" and the choice of "damage" below cannot disagree.
        const CheckResult result = ResultOf(r);
        out += k == 0 ? "\n  {" : ",\n  {";
        out += "\"file\": " + JsonString(r.file);
        out += ", \"result\": " + JsonString(result == CheckResult::clean     ? "clean"
                                             : result == CheckResult::damaged ? "damaged"
                                                                              : "refused");
        std::string refusal = "null";
        if (!r.info) {
            refusal = RefusalJson(r.refusal);
        } else if (!r.problem.empty()) {
            // A failed read has no library status, but gets the same four keys as RefusalJson
            // writes, so both kinds of refusal parse alike. Keep the two in step.
            refusal = "{\"status\": null, \"message\": " + JsonString(r.problem) +
                      ", \"field\": null, \"dataType\": null}";
        }
        out += ", \"refusal\": " + refusal;
        // Unlike in the --info report, these keys are left out, not null, when there is no JPEG
        // quality.
        if (r.info && r.info->jpeg_quality != 0) {
            out +=
                ", \"jpegQuality\": " + std::to_string(r.info->jpeg_quality) +
                ", \"jpegQualityVerified\": " + (r.info->jpeg_quality_verified ? "true" : "false");
        }
        // The reason for a refused file already stands under "refusal"; null here keeps it from
        // being told again as damage.
        out += ", \"damage\": " +
               (result == CheckResult::refused ? std::string("null") : DamageJson(r)) + "}";
    }
    return out + (reports.empty() ? "]\n" : "\n]\n");
}

}  // namespace ingrconvert
