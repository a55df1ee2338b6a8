list(APPEND QZ_MODULE_SOURCES
    jpeg/JpegTables.cpp
    jpeg/JpegTileLines.cpp
)
