#pragma once

struct lua_State;
class PF_Graphics;
class PF_Point;
class PF_Vector2;

// What the script package "pf_gui" adds to the framework's classes for
// scripts alone: the typed setter and the address entries of messages, and
// drawing operations built from the drawing interface.
namespace PFGuiScript {

// message:Set(key, value): the stored form follows the value's type, a nested
// message (nil too), a rectangle, vectors, a point, a colour, a number ("%f"),
// a truth value, else the value's text; with more arguments, always the text.
int SetMessageValue(lua_State* state);
// message:SetPtr(key, value): the address of a light or full user value.
int SetMessagePointer(lua_State* state);
// message:GetPtr(key): the stored address as a light user value, or nil.
int GetMessagePointer(lua_State* state);

// Whether the target pixel under a view point is opaque white; false outside.
bool IsFullWhite(const PF_Graphics* graphics, const PF_Point& point);
// A straight thick line from (x1, y1) to (x2, y2), its width going from the
// first width to the second.
void DrawFatLine(PF_Graphics* graphics, float width, float x1, float y1, float x2, float y2);
void DrawFatLine2(PF_Graphics* graphics, float width1, float width2, float x1, float y1, float x2, float y2);
// One edge of the shape under way.
void AddLine(PF_Graphics* graphics, const PF_Vector2& from, const PF_Vector2& to);
// A filled circle around a world point, its radius in view points.
void FillCirclePixelRadius(PF_Graphics* graphics, const PF_Vector2& centre, int radius);
// Fills the area of the colour under the view point with the current colour;
// false outside the target.
bool FloodFill(PF_Graphics* graphics, int x, int y);

}  // namespace PFGuiScript
