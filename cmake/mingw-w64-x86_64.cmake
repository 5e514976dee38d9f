# Cross-building for 64-bit Windows with Debian's mingw-w64 "-posix" compilers
# (their std::thread and std::mutex are what the scan thread and GoogleTest use).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZORSD_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ZORSD_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORSD_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZORSD_MINGW_TRIPLE}-windres)

# Libraries and CMake packages come from the MinGW folder and from the Qt for
# Windows SDK (ZORSD_QT_WINDOWS, its unpacked folder; scripts/build-windows sets it).
set(CMAKE_FIND_ROOT_PATH /usr/${ZORSD_MINGW_TRIPLE})
if(ZORSD_QT_WINDOWS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${ZORSD_QT_WINDOWS})
  list(APPEND CMAKE_PREFIX_PATH ${ZORSD_QT_WINDOWS})
  # moc, rcc and uic are the Linux Qt's of the same version.
  set(QT_HOST_PATH /usr CACHE PATH "")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 10 is the oldest system the program is for.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
