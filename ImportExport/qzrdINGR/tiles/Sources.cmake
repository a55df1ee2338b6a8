list(APPEND QZ_MODULE_SOURCES
    tiles/CopyRawTile.cpp
    tiles/PackedBits.cpp
    tiles/TileDataStream.cpp
    tiles/TileEncoder.cpp
    tiles/TileEntryTable.cpp
    tiles/TileReader.cpp
)
# The tiled branch and the turn of a bitmap build and hand back the module's global blocks:
# they are the module's, not the shared core's.
list(APPEND QZ_MODULE_FACE_SOURCES
    tiles/BitmapRotation.cpp
    tiles/Type65Tiles.cpp
)
