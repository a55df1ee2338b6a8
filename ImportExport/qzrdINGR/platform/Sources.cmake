list(APPEND QZ_MODULE_SOURCES
    platform/ByteStream.cpp
    platform/Memory.cpp
    platform/TestHooks.cpp
    platform/WorkerPool.cpp
    platform/WorkerThreads.cpp
)
if(WIN32)
    list(APPEND QZ_MODULE_SOURCES platform/FileByteStreamWin32.cpp platform/OutputFileWin32.cpp)
else()
    list(APPEND QZ_MODULE_SOURCES platform/FileByteStreamPosix.cpp platform/OutputFilePosix.cpp
        platform/Utf16Path.cpp)
endif()
