#include "pf_graphics_opengl_fixed.h"
#include <gtest/gtest.h>
