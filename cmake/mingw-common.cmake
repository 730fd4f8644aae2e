# Shared part of the mingw-w64 cross toolchains. The including file sets TAVREL_MINGW_TRIPLET
# (i686-w64-mingw32 or x86_64-w64-mingw32) and CMAKE_SYSTEM_PROCESSOR first.
#
# The compilers are Debian's mingw-w64 g++ 12 in the "posix" thread model (std::thread and
# std::mutex available); the DLL links libstdc++, libgcc and winpthread statically, so it
# imports nothing but Windows system DLLs.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${TAVREL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVREL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVREL_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TAVREL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Executables (the test programs run under Wine) are linked statically as well, so that
# they need no mingw runtime DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# JNI headers: the platform-neutral jni.h of the build machine's JDK, with our own Windows
# jni_md.h (cmake/win32) in place of the JDK's Linux one.
if(NOT TAVREL_JNI_INCLUDE_DIRS)
  include(${CMAKE_CURRENT_LIST_DIR}/jdk.cmake)
  tavrel_find_jni_include(_tavrel_jni_h)
  set(TAVREL_JNI_INCLUDE_DIRS ${_tavrel_jni_h} ${CMAKE_CURRENT_LIST_DIR}/win32
      CACHE STRING "JNI include directories for the Windows cross build")
endif()

# Lets ctest run the cross-built test programs: Wine for 64-bit Windows programs.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR AND TAVREL_MINGW_TRIPLET STREQUAL "x86_64-w64-mingw32")
  find_program(TAVREL_WINE64 NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  if(TAVREL_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVREL_WINE64})
  endif()
endif()
