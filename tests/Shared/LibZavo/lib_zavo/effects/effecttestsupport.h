#pragma once

#include <memory>
#include <string>

class M_ShapeStyle;
class M_Style;
class PF_Error;

// The stored forms of effects and styles as strings, for the shape-effect tests.
namespace EffectTest {

std::string JSON(M_ShapeStyle& effect);
std::string Legacy(M_ShapeStyle& effect, int version);
// The effect's JSON object read into `effect`; false with a reader error, which
// goes into `reason` when given.
bool ReadJSON(M_ShapeStyle& effect, const std::string& text, std::string* reason = nullptr,
              const char* action = nullptr);
bool ReadLegacy(M_ShapeStyle& effect, const std::string& text, int version, const char* action = nullptr);
std::unique_ptr<M_ShapeStyle> Make(int id);

// The same for a style.
std::string StyleJSON(M_Style& style);
std::string StyleLegacy(M_Style& style, int version);
std::string FixturePath(const char* name);
std::string ReadFile(const std::string& path);

// An effect of kind `id` whose every setting differs from the defaults and whose
// channels carry keys at frames 0, 12 and 30 with more than one interpolation.
std::unique_ptr<M_ShapeStyle> MakeAnimated(int id);

}  // namespace EffectTest
