# Read-only assets shipped beside the executable: the Tesseract program and its English data.
# Staged into ${CMAKE_BINARY_DIR}/assets at build time and installed into bin/assets.

include(GNUInstallDirs)

# An installed copy keeps its assets in the shared data folder on Linux (<prefix>/share/tallywick)
# and beside the executable on Windows; the program looks in both places.
if(WIN32)
  set(TALLYWICK_INSTALL_ASSETDIR ${CMAKE_INSTALL_BINDIR}/assets)
else()
  set(TALLYWICK_INSTALL_ASSETDIR ${CMAKE_INSTALL_DATADIR}/tallywick)
endif()

set(TALLYWICK_ASSET_DIR ${CMAKE_BINARY_DIR}/assets)
set(_tesseract_stage ${TALLYWICK_ASSET_DIR}/tesseract)
set(_staged_files)

if(WIN32)
  # A Windows build of Tesseract (its executable, DLLs and tessdata/eng.traineddata).
  set(TALLYWICK_TESSERACT_WINDOWS_DIR "" CACHE PATH "Folder holding the Windows Tesseract files to ship")
  if(TALLYWICK_TESSERACT_WINDOWS_DIR)
    file(GLOB _win_files "${TALLYWICK_TESSERACT_WINDOWS_DIR}/*.exe" "${TALLYWICK_TESSERACT_WINDOWS_DIR}/*.dll")
    foreach(_f ${_win_files})
      get_filename_component(_name ${_f} NAME)
      add_custom_command(OUTPUT ${_tesseract_stage}/windows/${_name}
        COMMAND ${CMAKE_COMMAND} -E copy ${_f} ${_tesseract_stage}/windows/${_name}
        DEPENDS ${_f} VERBATIM)
      list(APPEND _staged_files ${_tesseract_stage}/windows/${_name})
    endforeach()
    set(_eng ${TALLYWICK_TESSERACT_WINDOWS_DIR}/tessdata/eng.traineddata)
    add_custom_command(OUTPUT ${_tesseract_stage}/windows/tessdata/eng.traineddata
      COMMAND ${CMAKE_COMMAND} -E copy ${_eng} ${_tesseract_stage}/windows/tessdata/eng.traineddata
      DEPENDS ${_eng} VERBATIM)
    list(APPEND _staged_files ${_tesseract_stage}/windows/tessdata/eng.traineddata)
  else()
    message(WARNING "TALLYWICK_TESSERACT_WINDOWS_DIR not set: no Tesseract is shipped")
  endif()
else()
  # Debian's tesseract-ocr and tesseract-ocr-eng; the executable links to the system libtesseract.
  find_program(TALLYWICK_TESSERACT_EXECUTABLE tesseract)
  find_file(TALLYWICK_TESSERACT_ENG_DATA eng.traineddata
    PATHS /usr/share/tesseract-ocr/5/tessdata /usr/share/tesseract-ocr/4.00/tessdata /usr/share/tessdata
    NO_DEFAULT_PATH)
  if(TALLYWICK_TESSERACT_EXECUTABLE AND TALLYWICK_TESSERACT_ENG_DATA)
    # Copy the real file, not a symlink to it.
    file(REAL_PATH ${TALLYWICK_TESSERACT_EXECUTABLE} _tess_exe)
    file(REAL_PATH ${TALLYWICK_TESSERACT_ENG_DATA} _tess_eng)
    add_custom_command(OUTPUT ${_tesseract_stage}/linux/tesseract
      COMMAND ${CMAKE_COMMAND} -E copy ${_tess_exe} ${_tesseract_stage}/linux/tesseract
      DEPENDS ${_tess_exe} VERBATIM)
    add_custom_command(OUTPUT ${_tesseract_stage}/linux/tessdata/eng.traineddata
      COMMAND ${CMAKE_COMMAND} -E copy ${_tess_eng} ${_tesseract_stage}/linux/tessdata/eng.traineddata
      DEPENDS ${_tess_eng} VERBATIM)
    list(APPEND _staged_files ${_tesseract_stage}/linux/tesseract ${_tesseract_stage}/linux/tessdata/eng.traineddata)
  else()
    message(WARNING "tesseract or eng.traineddata not found (install tesseract-ocr tesseract-ocr-eng): "
                    "no Tesseract is shipped")
  endif()
endif()

add_custom_target(tallywick_assets ALL DEPENDS ${_staged_files})
foreach(_t tallywick tallywick-cli tallywick_services)
  if(TARGET ${_t})
    add_dependencies(${_t} tallywick_assets)
  endif()
endforeach()

if(WIN32)
  install(DIRECTORY ${_tesseract_stage} DESTINATION ${TALLYWICK_INSTALL_ASSETDIR} USE_SOURCE_PERMISSIONS OPTIONAL)
elseif(TALLYWICK_TESSERACT_EXECUTABLE AND TALLYWICK_TESSERACT_ENG_DATA)
  # Installed on Linux, the bundle points at the system's Tesseract (a dependency of the package)
  # rather than carrying a second copy of the program and its data.
  install(CODE "
    set(_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TALLYWICK_INSTALL_ASSETDIR}/tesseract/linux\")
    file(MAKE_DIRECTORY \"\${_dir}/tessdata\")
    # Relative links, as Debian wants within /usr.
    set(_at \"\${CMAKE_INSTALL_PREFIX}/${TALLYWICK_INSTALL_ASSETDIR}/tesseract/linux\")
    file(RELATIVE_PATH _exe \"\${_at}\" \"${TALLYWICK_TESSERACT_EXECUTABLE}\")
    file(RELATIVE_PATH _eng \"\${_at}/tessdata\" \"${TALLYWICK_TESSERACT_ENG_DATA}\")
    file(CREATE_LINK \"\${_exe}\" \"\${_dir}/tesseract\" SYMBOLIC)
    file(CREATE_LINK \"\${_eng}\" \"\${_dir}/tessdata/eng.traineddata\" SYMBOLIC)
  ")
endif()

# Tests and benchmarks live in subfolders of the build, not beside the asset folder; tell them
# where it is. Deferred because their targets are defined after this file is read.
function(_tallywick_point_at_build_assets)
  set(_targets tallywick_test_support)
  if(TALLYWICK_BUILD_BENCH AND benchmark_FOUND)
    get_property(_bench_targets DIRECTORY ${CMAKE_SOURCE_DIR}/bench PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND _targets ${_bench_targets})
  endif()
  foreach(_t ${_targets})
    if(TARGET ${_t})
      target_compile_definitions(${_t} PUBLIC TALLYWICK_BUILD_ASSET_DIR="${TALLYWICK_ASSET_DIR}")
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _tallywick_point_at_build_assets)
