# Cross build for 64-bit x86 Windows: TavrelLibrary64.dll.
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TAVREL_MINGW_TRIPLET x86_64-w64-mingw32)
set(TAVREL_LIBRARY_NAME TavrelLibrary64 CACHE STRING "Name of the JNI shared library")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
