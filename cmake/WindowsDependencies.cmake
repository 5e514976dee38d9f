# GCC 12's -Wrestrict reports false positives inside libstdc++'s string
# code at this optimisation (GCC bug 105329); they would bury real warnings.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)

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

# Tests run under Wine: ctest starts each program through build/wine-run.
find_program(ZORSD_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(ZORSD_WINE NAMES wine64 wine)
if(ZORSD_WINE)
  set(ZORSD_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  get_filename_component(ZORSD_MINGW_CXX_DIR ${CMAKE_CXX_COMPILER} DIRECTORY)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                  OUTPUT_VARIABLE ZORSD_LIBSTDCXX_DLL OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
                  OUTPUT_VARIABLE ZORSD_WINPTHREAD_DLL OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(ZORSD_LIBSTDCXX_DIR ${ZORSD_LIBSTDCXX_DLL} DIRECTORY)
  get_filename_component(ZORSD_WINPTHREAD_DIR ${ZORSD_WINPTHREAD_DLL} DIRECTORY)
  set(ZORSD_WINE_PATH "${ZORSD_LIBSTDCXX_DIR};${ZORSD_WINPTHREAD_DIR}")
  if(ZORSD_QT_WINDOWS)
    string(APPEND ZORSD_WINE_PATH ";${ZORSD_QT_WINDOWS}/bin")
  endif()
  set(ZORSD_WINE_DRIVE_IMAGE ${CMAKE_BINARY_DIR}/wine-drive-e.img)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
  # Tests are listed when ctest runs, not at build time, so a build needs no Wine.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()

# Every program of the build carries a manifest (UTF-8 code page). The two
# programs carry more (program.rc.in): the window asks for an administrator,
# the CLI runs as it is started; both have the icon and the version. The tests
# run as they are started, with the plain manifest.
enable_language(RC)
set(ZORSD_WINDOWS_RESOURCES ${CMAKE_BINARY_DIR}/windows-resources)
function(zorsd_windows_manifest Name Level)
  set(ZORSD_EXECUTION_LEVEL ${Level})
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows/zorsd.manifest.in ${ZORSD_WINDOWS_RESOURCES}/${Name}.manifest
                 @ONLY)
endfunction()
zorsd_windows_manifest(as-invoked asInvoker)
set(ZORSD_MANIFEST ${ZORSD_WINDOWS_RESOURCES}/as-invoked.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/manifest.rc.in ${ZORSD_WINDOWS_RESOURCES}/manifest.rc @ONLY)
add_library(zorsd_windows_manifest OBJECT ${ZORSD_WINDOWS_RESOURCES}/manifest.rc)
set_source_files_properties(${ZORSD_WINDOWS_RESOURCES}/manifest.rc PROPERTIES OBJECT_DEPENDS ${ZORSD_MANIFEST})

# The icon: the Linux icon's drawings at the sizes Windows shows, made into an .ico at build time.
find_program(ZORSD_ICOTOOL icotool)
if(NOT ZORSD_ICOTOOL)
  message(FATAL_ERROR "icotool is missing: run scripts/install-deps (package icoutils)")
endif()
set(ZORSD_ICON ${ZORSD_WINDOWS_RESOURCES}/zorsd.ico)
set(ZORSD_ICON_PNGS)
foreach(Size 16 24 32 48 64 128 256)
  list(APPEND ZORSD_ICON_PNGS ${PROJECT_SOURCE_DIR}/packaging/icons/hicolor/${Size}x${Size}/zorsd.png)
endforeach()
add_custom_command(OUTPUT ${ZORSD_ICON} COMMAND ${ZORSD_ICOTOOL} -c -o ${ZORSD_ICON} ${ZORSD_ICON_PNGS}
                   DEPENDS ${ZORSD_ICON_PNGS} VERBATIM)
add_custom_target(zorsd_windows_icon DEPENDS ${ZORSD_ICON})

# Program Target's resource object: Level is its manifest's execution level.
function(zorsd_windows_program Target Level Description)
  set(ZORSD_FILE_NAME ${Target})
  set(ZORSD_FILE_DESCRIPTION ${Description})
  set(ZORSD_VERSION_MINOR 0)
  set(ZORSD_VERSION_PATCH 0)
  if(PROJECT_VERSION_MINOR)
    set(ZORSD_VERSION_MINOR ${PROJECT_VERSION_MINOR})
  endif()
  if(PROJECT_VERSION_PATCH)
    set(ZORSD_VERSION_PATCH ${PROJECT_VERSION_PATCH})
  endif()
  zorsd_windows_manifest(${Target} ${Level})
  set(ZORSD_MANIFEST ${ZORSD_WINDOWS_RESOURCES}/${Target}.manifest)
  set(Rc ${ZORSD_WINDOWS_RESOURCES}/${Target}.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows/program.rc.in ${Rc} @ONLY)
  set_source_files_properties(${Rc} PROPERTIES OBJECT_DEPENDS "${ZORSD_MANIFEST};${ZORSD_ICON}")
  target_sources(${Target} PRIVATE ${Rc})
  add_dependencies(${Target} zorsd_windows_icon)
  set_property(TARGET ${Target} PROPERTY ZORSD_HAS_RESOURCES TRUE)
endfunction()

function(zorsd_windows_manifest_in Directory)
  get_property(Targets DIRECTORY ${Directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(Target ${Targets})
    get_target_property(Type ${Target} TYPE)
    get_target_property(Own ${Target} ZORSD_HAS_RESOURCES)
    if(Type STREQUAL "EXECUTABLE" AND NOT Own)
      target_sources(${Target} PRIVATE $<TARGET_OBJECTS:zorsd_windows_manifest>)
    endif()
  endforeach()
  get_property(Subdirectories DIRECTORY ${Directory} PROPERTY SUBDIRECTORIES)
  foreach(Subdirectory ${Subdirectories})
    if(Subdirectory MATCHES "^${PROJECT_SOURCE_DIR}/")
      zorsd_windows_manifest_in(${Subdirectory})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zorsd_windows_manifest_in ${CMAKE_SOURCE_DIR})

# Two builds of one commit give the same programs: no link time in the PE header.
add_link_options(-Wl,--no-insert-timestamp)
