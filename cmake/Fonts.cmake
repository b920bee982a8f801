# Typefaces shipped beside the executable in assets/fonts:
#  - Raleway and Cormorant Garamond, fetched by scripts/setup from npm (fontsource, OFL) and
#    converted here from woff2 into TTF files whose names group into one family each;
#  - the Material Icons font from Debian's fonts-material-design-icons-iconfont.
# Missing sources only cost the look: the program then falls back to system fonts.

include(GNUInstallDirs)

set(TALLYWICK_FONT_STAGE ${CMAKE_BINARY_DIR}/assets/fonts)
set(_fontsource ${CMAKE_SOURCE_DIR}/third_party/fonts/node_modules/@fontsource)
set(_font_outputs)

# Debian's fontTools lives in the system interpreter; a pyenv or venv python3 may lack it.
find_program(TALLYWICK_FONT_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT TALLYWICK_FONT_PYTHON)
  find_program(TALLYWICK_FONT_PYTHON NAMES python3)
endif()
set(_can_convert FALSE)
if(TALLYWICK_FONT_PYTHON)
  execute_process(COMMAND ${TALLYWICK_FONT_PYTHON} -c "import fontTools, brotli"
    RESULT_VARIABLE _ft_missing OUTPUT_QUIET ERROR_QUIET)
  if(_ft_missing EQUAL 0)
    set(_can_convert TRUE)
  endif()
endif()

set(_font_specs)
set(_font_sources)
foreach(_entry "Raleway|raleway|400;500;600;700" "Cormorant Garamond|cormorant-garamond|400;500;600;700")
  string(REPLACE "|" ";" _parts "${_entry}")
  list(GET _parts 0 _family)
  list(GET _parts 1 _package)
  list(SUBLIST _parts 2 -1 _weights)
  string(REPLACE " " "" _ps_family "${_family}")
  foreach(_w ${_weights})
    set(_src ${_fontsource}/${_package}/files/${_package}-latin-${_w}-normal.woff2)
    if(EXISTS ${_src})
      list(APPEND _font_specs "${_family}:${_w}:${_src}")
      list(APPEND _font_sources ${_src})
      if(_w EQUAL 400)
        set(_style Regular)
      elseif(_w EQUAL 500)
        set(_style Medium)
      elseif(_w EQUAL 600)
        set(_style SemiBold)
      else()
        set(_style Bold)
      endif()
      list(APPEND _font_outputs ${TALLYWICK_FONT_STAGE}/${_ps_family}-${_style}.ttf)
    endif()
  endforeach()
endforeach()

if(_font_specs AND _can_convert)
  add_custom_command(OUTPUT ${_font_outputs}
    COMMAND ${TALLYWICK_FONT_PYTHON} ${CMAKE_SOURCE_DIR}/cmake/convert_fonts.py ${TALLYWICK_FONT_STAGE} ${_font_specs}
    DEPENDS ${_font_sources} ${CMAKE_SOURCE_DIR}/cmake/convert_fonts.py
    COMMENT "Converting the Raleway and Cormorant Garamond typefaces" VERBATIM)
else()
  set(_font_outputs)
  message(WARNING "Typefaces not converted (run scripts/setup; needs npm, fonttools and python3-brotli): "
                  "the window uses system fonts")
endif()

set(_icon_font /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf)
if(EXISTS ${_icon_font})
  add_custom_command(OUTPUT ${TALLYWICK_FONT_STAGE}/MaterialIcons-Regular.ttf
    COMMAND ${CMAKE_COMMAND} -E copy ${_icon_font} ${TALLYWICK_FONT_STAGE}/MaterialIcons-Regular.ttf
    DEPENDS ${_icon_font} VERBATIM)
  list(APPEND _font_outputs ${TALLYWICK_FONT_STAGE}/MaterialIcons-Regular.ttf)
endif()

add_custom_target(tallywick_fonts ALL DEPENDS ${_font_outputs})
if(TARGET tallywick_ui)
  add_dependencies(tallywick_ui tallywick_fonts)
  # Tests and benchmarks run from subfolders of the build; they find the fonts here.
  target_compile_definitions(tallywick_ui PRIVATE TALLYWICK_BUILD_FONT_DIR="${TALLYWICK_FONT_STAGE}")
endif()
if(WIN32)
  install(DIRECTORY ${TALLYWICK_FONT_STAGE} DESTINATION ${TALLYWICK_INSTALL_ASSETDIR} OPTIONAL)
else()
  # The icon font comes from its Debian package, where the program also looks for it.
  install(DIRECTORY ${TALLYWICK_FONT_STAGE} DESTINATION ${TALLYWICK_INSTALL_ASSETDIR} OPTIONAL
    PATTERN "MaterialIcons-Regular.ttf" EXCLUDE)
  foreach(_package raleway cormorant-garamond)
    set(_license ${_fontsource}/${_package}/LICENSE)
    if(EXISTS ${_license})
      string(REPLACE "raleway" "Raleway" _name ${_package})
      string(REPLACE "cormorant-garamond" "CormorantGaramond" _name ${_name})
      install(FILES ${_license} DESTINATION ${TALLYWICK_INSTALL_ASSETDIR}/fonts RENAME ${_name}-OFL.txt)
    endif()
  endforeach()
endif()
