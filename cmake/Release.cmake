# The Windows deliverables as they ship: both plug-in DLLs, and plughost.exe, with
# which a user checks them. Each is linked into build/<preset>/linked/ with its
# debug information, then staged into the output folder (bin/) without it: the
# debug information goes into NAME.debug beside the staged file, which names that
# file (.gnu_debuglink), so that a debugger or addr2line can still resolve a crash
# address. Every test and the package use the staged files, so a broken strip or
# resource step fails the tests.
#
# Each carries a version resource built from the project's version and the
# one-line description below.

set(KWZ_DESCRIPTION_Veilpix "Adds Picture.BlurKWZ, a two-pass box blur, to REALbasic projects")
set(KWZ_DESCRIPTION_Tillbridge "Declares the StoreKitKWZ module and classes for REALbasic projects; inert on Windows")
set(KWZ_DESCRIPTION_plughost "A command-line host for REALbasic plug-in libraries: inspect one, or blur a picture with it")

if(WIN32)
  enable_language(RC)
  find_program(KWZ_OBJCOPY NAMES i686-w64-mingw32-objcopy objcopy REQUIRED)
endif()

# kwz_release_file(TARGET): the version resource and the staging above, for a
# plug-in DLL or a program; nothing outside Windows.
function(kwz_release_file name)
  if(NOT WIN32)
    return()
  endif()
  if(NOT DEFINED KWZ_DESCRIPTION_${name})
    message(FATAL_ERROR "no description for the version resource of ${name} (cmake/Release.cmake)")
  endif()
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(KWZ_RC_FILE_NAME ${name}.exe)
    set(KWZ_RC_FILE_TYPE VFT_APP)
  else()
    set(KWZ_RC_FILE_NAME ${name}.dll)
    set(KWZ_RC_FILE_TYPE VFT_DLL)
  endif()
  set(KWZ_RC_NAME ${name})
  set(KWZ_RC_DESCRIPTION "${KWZ_DESCRIPTION_${name}}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_resource.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc @ONLY)
  target_sources(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc)

  # No link time stamp in the header: the same sources give the same bytes.
  target_link_options(${name} PRIVATE -Wl,--no-insert-timestamp)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/linked
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/linked)
  set(staged ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${KWZ_RC_FILE_NAME})
  # objcopy writes the current time into the header it rewrites unless
  # SOURCE_DATE_EPOCH says otherwise: 0, no time, as the linker left it.
  set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${KWZ_OBJCOPY})
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE:${name}> ${staged}.debug
    COMMAND ${objcopy} --strip-all --add-gnu-debuglink=${staged}.debug $<TARGET_FILE:${name}> ${staged}
    COMMENT "Staging ${KWZ_RC_FILE_NAME} without debug information (kept in ${KWZ_RC_FILE_NAME}.debug)"
    VERBATIM)
endfunction()

# kwz_shipped_file(VAR NAME): the path of deliverable NAME as it ships: the staged
# DLL on Windows, the library itself natively.
function(kwz_shipped_file var name)
  if(WIN32)
    set(${var} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}.dll PARENT_SCOPE)
  else()
    set(${var} $<TARGET_FILE:${name}> PARENT_SCOPE)
  endif()
endfunction()

# The package: both staged DLLs, plughost.exe, the user guide with its pictures, the
# guide as one self-contained HTML page made from it by pandoc at packing time, and
# CHANGES in dist/veilpix-tillbridge-VERSION-win32.zip with SHA256SUMS of them; the
# debug files in ...-win32-debug.zip beside it (cmake/make_dist.py).
set(KWZ_PACKAGE_NAME veilpix-tillbridge-${PROJECT_VERSION}-win32)
set(KWZ_PACKAGE_DIR ${PROJECT_SOURCE_DIR}/dist)
set(KWZ_PACKAGE_DELIVERABLES Veilpix Tillbridge)
set(KWZ_PACKAGE_DOCUMENTS ${PROJECT_SOURCE_DIR}/docs/user-guide.md ${PROJECT_SOURCE_DIR}/docs/blur-radius-1.png
  ${PROJECT_SOURCE_DIR}/docs/blur-radius-4.png ${PROJECT_SOURCE_DIR}/docs/blur-radius-16.png)
set(KWZ_PACKAGE_CHANGES ${PROJECT_SOURCE_DIR}/CHANGES)
set(KWZ_PACKAGE_PAGE_TEMPLATE ${PROJECT_SOURCE_DIR}/docs/user-guide-page.html)

if(WIN32)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  find_program(KWZ_PANDOC pandoc REQUIRED)
  set(KWZ_PACKAGE_DLLS)
  set(KWZ_PACKAGE_DEBUG_FILES)
  foreach(name IN LISTS KWZ_PACKAGE_DELIVERABLES)
    list(APPEND KWZ_PACKAGE_DLLS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}.dll)
    list(APPEND KWZ_PACKAGE_DEBUG_FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}.dll.debug)
  endforeach()
  set(KWZ_PACKAGE_PLUGHOST ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/plughost.exe)
  list(APPEND KWZ_PACKAGE_DEBUG_FILES ${KWZ_PACKAGE_PLUGHOST}.debug)
  # make_dist.py's arguments but the output folder, which the archive test chooses.
  set(KWZ_MAKE_DIST ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/make_dist.py
    --name ${KWZ_PACKAGE_NAME} --version ${PROJECT_VERSION} --changes ${KWZ_PACKAGE_CHANGES}
    --files ${KWZ_PACKAGE_DLLS} ${KWZ_PACKAGE_PLUGHOST} ${KWZ_PACKAGE_DOCUMENTS} --debug-files ${KWZ_PACKAGE_DEBUG_FILES}
    --page ${PROJECT_SOURCE_DIR}/docs/user-guide.md ${KWZ_PACKAGE_PAGE_TEMPLATE} --pandoc ${KWZ_PANDOC})
  add_custom_target(dist
    COMMAND ${KWZ_MAKE_DIST} --out ${KWZ_PACKAGE_DIR}
    COMMENT "Packing ${KWZ_PACKAGE_NAME}.zip into ${KWZ_PACKAGE_DIR}"
    VERBATIM)
  add_dependencies(dist ${KWZ_PACKAGE_DELIVERABLES} plughost)
endif()
