# tallywick-render: the PDF engine in a process of its own. It links Qt's PDF module and the
# process-limit adapter only, so a crash or a runaway document costs nothing but that process.
if(WIN32)
  set(_render_limits src/platform/windows/windows_process_limits.cpp)
else()
  set(_render_limits src/platform/linux/posix_process_limits.cpp)
endif()
add_library(tallywick_render_worker STATIC
  src/render/pdf_render_worker.cpp src/render/pdf_render_worker.h
  src/render/text_layer_lines.cpp src/render/text_layer_lines.h
  src/platform/process_limits.h ${_render_limits})
target_include_directories(tallywick_render_worker PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tallywick_render_worker PUBLIC tallywick_options Qt6::Core Qt6::Gui Qt6::Pdf)

add_executable(tallywick-render src/render/render_main.cpp)
target_link_libraries(tallywick-render PRIVATE tallywick_render_worker)
# Every program that reads PDFs needs the worker beside it.
foreach(_user tallywick tallywick-cli)
  if(TARGET ${_user})
    add_dependencies(${_user} tallywick-render)
  endif()
endforeach()
