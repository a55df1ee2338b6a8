list(APPEND QZ_MODULE_SOURCES
    tiles/BitmapRotation.cpp
    tiles/CopyRawTile.cpp
    tiles/PackedBits.cpp
    tiles/TileDataStream.cpp
    tiles/TileEncoder.cpp
    tiles/TileEntryTable.cpp
    tiles/TileReader.cpp
    tiles/Type65Tiles.cpp
)
