# What a Windows build takes from this Linux machine: the header-only CLI11 and
# nlohmann-json (copied out of the host's include folder, so no glibc header
# comes along) and GoogleTest built from the sources Debian ships.
set(ZORSD_HOST_INCLUDE /usr/include CACHE PATH "Host folder holding CLI/ and nlohmann/")
set(ZORSD_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
foreach(Folder CLI nlohmann)
  if(NOT EXISTS ${ZORSD_HOST_INCLUDE}/${Folder})
    message(FATAL_ERROR "${ZORSD_HOST_INCLUDE}/${Folder} is missing: run scripts/install-deps")
  endif()
  file(COPY ${ZORSD_HOST_INCLUDE}/${Folder} DESTINATION ${ZORSD_HOST_HEADERS})
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${ZORSD_HOST_HEADERS})
add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
target_include_directories(CLI11::CLI11 INTERFACE ${ZORSD_HOST_HEADERS})
set(nlohmann_json_FOUND TRUE)
set(CLI11_FOUND TRUE)

macro(zorsd_windows_gtest)
  set(ZORSD_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian package googletest)")
  if(NOT EXISTS ${ZORSD_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "${ZORSD_GTEST_SOURCE} is missing: run scripts/install-deps (package googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ZORSD_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # GoogleTest 1.12 defines its GTest:: aliases itself.
  set(GTest_FOUND TRUE)
endmacro()
