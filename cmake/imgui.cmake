# Dear ImGui with its SDL2 and OpenGL 3 backends, built from IMGUI_DIR
# (scripts/setup unpacks Debian's 1.90.1 source there).
if(NOT IMGUI_DIR OR NOT EXISTS ${IMGUI_DIR}/imgui.cpp)
  message(STATUS "IMGUI_DIR not set: the graphics parts are not built")
  return()
endif()

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)

add_library(imgui STATIC
  ${IMGUI_DIR}/imgui.cpp
  ${IMGUI_DIR}/imgui_draw.cpp
  ${IMGUI_DIR}/imgui_tables.cpp
  ${IMGUI_DIR}/imgui_widgets.cpp
  ${IMGUI_DIR}/imgui_demo.cpp
  ${IMGUI_DIR}/backends/imgui_impl_sdl2.cpp
  ${IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${IMGUI_DIR} ${IMGUI_DIR}/backends ${CMAKE_SOURCE_DIR}/cmake)
target_compile_definitions(imgui PUBLIC IMGUI_USER_CONFIG="imconfig_skelvo.h")
target_link_libraries(imgui PUBLIC PkgConfig::SDL2 PkgConfig::EPOXY ${CMAKE_DL_LIBS})

# The test tree's copy reports every item it draws to the tests' interface
# driver (tests/support/imgui_driver.h); the run tree's copy never does.
if(SKELVO_TESTS)
  target_compile_definitions(imgui PUBLIC IMGUI_ENABLE_TEST_ENGINE)
  target_sources(imgui PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/imgui_hooks.cpp)
  target_include_directories(imgui PRIVATE ${CMAKE_SOURCE_DIR})
endif()
