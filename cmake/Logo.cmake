# The logo: SVG sources in assets/logo, rendered at build time with QtSvg into the asset folder:
#  - images/tallywick_icon.png: the one-colour mark the sidebar tints;
#  - icons/hicolor/<N>x<N>/apps/tallywick.png: the application icon for the window and the menus.

set(TALLYWICK_ICON_SIZES 16 24 32 48 64 128 256 512)
set(_logo_dir ${CMAKE_SOURCE_DIR}/assets/logo)
set(_logo_stage ${CMAKE_BINARY_DIR}/assets)

add_executable(tallywick_render_svg ${CMAKE_SOURCE_DIR}/cmake/render_svg.cpp)
target_link_libraries(tallywick_render_svg PRIVATE tallywick_options Qt6::Gui Qt6::Svg)

set(_mark_png ${_logo_stage}/images/tallywick_icon.png)
set(_icon_args)
set(_icon_pngs)
foreach(_size ${TALLYWICK_ICON_SIZES})
  set(_png ${_logo_stage}/icons/hicolor/${_size}x${_size}/apps/tallywick.png)
  list(APPEND _icon_args "${_size}:${_png}")
  list(APPEND _icon_pngs ${_png})
endforeach()
set(_icon_svg ${_logo_stage}/icons/hicolor/scalable/apps/tallywick.svg)

add_custom_command(OUTPUT ${_mark_png}
  COMMAND tallywick_render_svg ${_logo_dir}/tallywick-mark.svg "128:${_mark_png}"
  DEPENDS tallywick_render_svg ${_logo_dir}/tallywick-mark.svg
  COMMENT "Rendering the logo mark" VERBATIM)
add_custom_command(OUTPUT ${_icon_pngs} ${_icon_svg}
  COMMAND tallywick_render_svg ${_logo_dir}/tallywick.svg ${_icon_args}
  COMMAND ${CMAKE_COMMAND} -E copy ${_logo_dir}/tallywick.svg ${_icon_svg}
  DEPENDS tallywick_render_svg ${_logo_dir}/tallywick.svg
  COMMENT "Rendering the application icon" VERBATIM)

add_custom_target(tallywick_logo ALL DEPENDS ${_mark_png} ${_icon_pngs} ${_icon_svg})
foreach(_t tallywick tallywick_ui)
  if(TARGET ${_t})
    add_dependencies(${_t} tallywick_logo)
  endif()
endforeach()
