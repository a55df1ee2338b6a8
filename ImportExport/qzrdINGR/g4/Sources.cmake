list(APPEND QZ_MODULE_SOURCES
    # Temporary: stands in for the Group 4 tile decoder until it lands; places nothing.
    g4/DecodeG4TileStub.cpp
)
