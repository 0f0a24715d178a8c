# pf_gl: the OpenGL drawing backend and the layer drawing context. Only programs
# that draw on screen link it; software-only programs link pf alone.
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)

add_library(pf_gl STATIC)
target_include_directories(pf_gl PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_sources(pf_gl PRIVATE
  pf_glviewstate.cpp
  pf_graphics_opengl_fixed.cpp
  pf_graphics_opengl_fixed_shape.cpp
  pf_texturecache.cpp
  pf_textureobject.cpp
  xgraphics.cpp
  xgraphics_filler.cpp
  xgraphics_strokes.cpp
)
# Compatibility profile (immediate mode, stencil, pixel drawing) and GLU's
# polygon tessellator.
target_link_libraries(pf_gl PUBLIC pf OpenGL::GL OpenGL::GLU)
