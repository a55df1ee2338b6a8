list(APPEND QZ_MODULE_SOURCES
    tiles/BitmapRotation.cpp
    tiles/CopyRawTile.cpp
    tiles/TileEntryTable.cpp
    tiles/Type65Tiles.cpp
)
