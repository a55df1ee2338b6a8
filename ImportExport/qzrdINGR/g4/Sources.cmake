list(APPEND QZ_MODULE_SOURCES
    g4/ChangingElementLists.cpp
    g4/DecodeG4Tile.cpp
    g4/G4BitSource.cpp
    g4/G4CodeTrees.cpp
    g4/G4Decoder.cpp
    g4/G4DecoderTile.cpp
    g4/G4LineDecoder.cpp
    g4/G4Lines.cpp
    g4/G4TableLineDecoder.cpp
    g4/G4Encoder.cpp
)
