# Cross build for 32-bit x86 Windows: TavrelLibrary.dll. The top-level build adds
# -msse2 -mfpmath=sse for this target so that float arithmetic matches the 64-bit build.
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TAVREL_MINGW_TRIPLET i686-w64-mingw32)
set(TAVREL_LIBRARY_NAME TavrelLibrary CACHE STRING "Name of the JNI shared library")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
