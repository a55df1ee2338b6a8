list(APPEND QZ_MODULE_SOURCES
    ingr/DataTypes.cpp
    ingr/IngrHeader.cpp
    ingr/IngrTileDirectory.cpp
    ingr/Probe.cpp
    ingr/RasterInfo.cpp
    ingr/Type2Rows.cpp
    ingr/ColourInterleave.cpp
    ingr/Type27Runs.cpp
    ingr/Type9Runs.cpp
    ingr/LineDecoder.cpp
    ingr/LineHeader.cpp
    ingr/LineWindow.cpp
    ingr/RawLines.cpp
    ingr/BilevelRunLines.cpp
    ingr/ValueRunLines.cpp
    ingr/ByteRunLines.cpp
)
