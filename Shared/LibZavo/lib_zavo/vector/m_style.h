#pragma once

#include "zavoscripthost.h"  // the mark, held by value
#include "animcolor.h"
#include "pf_string.h"

#include <vector>

class M_Brush;
class M_ShapeStyle;
class PF_BaseImage;
class PF_IoStream;
class ZavoDoc;
class ZavoDocReader;
class ZavoDocWriter;
struct PF_image;
struct PF_TextureObject;

// Menu command ids of the shape effects: the style id plus kShapeStyleCommandBase.
constexpr int kShapeStyleCommandHeading = -1000;  // a disabled heading
constexpr int kShapeStyleCommandPlain = 10202;    // no effect
constexpr int kShapeStyleCommandBase = 10203;

// One item of a shape-effect menu; a null text is a separator.
struct M_ShapeStyleMenuItem {
    const char* fText;  // "key path=English default", for the application's string table
    int fCommand;
    bool fEnabled;
    bool fChecked;
};

// The OpenGL side of brush textures, installed by the OpenGL backend. Styles
// make textures only through it, and only while it reports a current context on
// the calling thread, so headless code and render threads never need one.
struct M_BrushTextureMaker {
    bool (*ContextIsCurrent)();
    PF_TextureObject* (*Load)(const PF_image* image);  // one holder more
    void (*Release)(PF_TextureObject* texture);        // one holder less
    bool (*IsValid)(const PF_TextureObject* texture);
};

// A drawing style: fill colour, line width and colour, line caps, the stroke's
// image-brush settings and up to three shape effects. Each of the three basic
// properties has a define flag telling whether this style sets it; a shape
// takes a property it does not define from its inherited document styles.
class M_Style {
public:
    explicit M_Style(int frame);  // a fresh UUID; colours keyed at `frame` only
    M_Style(const M_Style& other);
    M_Style(const M_Style& other, const char* path, ZavoDoc* doc);
    ~M_Style();
    M_Style& operator=(const M_Style& other)  // as Copy
    {
        Copy(other);
        return *this;
    }

    // Everything but the brush lookup; the effects are cloned.
    void Copy(const M_Style& other);
    void Reset(int frame);

    // Looks the brush up by name in the application's brush list, and with
    // `makeTexture` makes its texture when a texture maker has a context.
    void UpdateBrush(bool makeTexture);
    // Gives the brush's texture back to the texture maker; the next
    // UpdateBrush(true) makes a new one.
    void ReleaseTexture();
    static void SetBrushTextureMaker(const M_BrushTextureMaker* maker);  // null: none
    // Forgets the brush reference and its working images and gives the
    // texture back, so that the next UpdateBrush looks the brush up afresh.
    void ReleaseBrush();

    // Same colours, line and brush settings; names, UUIDs and effects are not compared.
    bool ArePropertiesEqual(const M_Style* other) const;

    // Effects made in place (m_style_effects.cpp): a fill effect goes into the
    // first empty fill-effect place and is not made when both are taken; a line
    // effect replaces the one there.
    void SetSoftEdge(float softness);
    void SetShading(float angle, float offset, float blur, rgb_color colour);
    void SetShadow(float angle, float offset, float blur, rgb_color colour);
    void SetHalo(float haloRadius, float blurRadius, rgb_color colour, bool haloOnly);
    void SetStrokeSoftEdge(float softness);
    void SetStrokeHalo(float haloRadius, float blurRadius, rgb_color colour, bool haloOnly);

    // The JSON object, with the fill or the line group left out on request.
    // Load answers false when a stored effect id makes no effect; reader failures throw.
    void Save(ZavoDocWriter& writer, bool omitFill, bool omitLine, const char* path);
    bool Load(const ZavoDocReader& reader, bool omitFill, bool omitLine, const char* path, ZavoDoc* doc);
    // The legacy text form, always complete (the flags change nothing). Load
    // answers false on the first value that cannot be read. Save answers false
    // when an effect could not be written; it then stands as none.
    [[nodiscard]] bool Load(PF_IoStream* stream, bool omitFill, bool omitLine, const char* path, ZavoDoc* doc);
    bool Save(PF_IoStream* stream, bool omitFill, bool omitLine, const char* path, ZavoDoc* doc);

    void SetCurFrame(int frame, bool reuse, handleMuted muted);

    // Reads a text member that may also be null, which empties the text.
    static void ReadNullableText(const ZavoDocReader& reader, const char* key, PF_String& out);

    // A shape's own style lives and dies with its shape, so no other shape may
    // inherit it; copies of it are free styles.
    bool IsShapesOwn() const { return fShapesOwn; }
    // The document whose style list holds this style (null: none). Only
    // shapes of that document may point at it: it dies with its document.
    const ZavoDoc* Holder() const { return fHolder; }

    // A plain value first: scripts tell objects by address, and the style
    // must not share its address with its name.
    bool fDefineFillCol = true;
    PF_String fName;
    PF_String fUUID;
    AnimColor fFillCol;
    bool fDefineLineWidth = true;
    float fLineWidth = 0.0f;
    bool fDefineLineCol = true;
    AnimColor fLineCol;
    int fLineCaps = 1;  // 1 round caps, 0 none
    PF_String fBrushName;
    M_Brush* fBrush = nullptr;                  // not owned
    const PF_BaseImage* fBrushMaskImage = nullptr;  // not owned: the brush's
    PF_TextureObject* fBrushTexture = nullptr;  // one holder of the texture maker's
    bool fBrushIsColor = false;
    bool fBrushAlign = false;
    float fBrushJitter = 0.0f;     // radians
    float fBrushSpacing = 0.0f;    // of the line width
    float fBrushAngleDrift = 0.0f;
    bool fBrushRandomize = true;
    bool fBrushTint = true;
    bool fBrushRandomOrder = true;
    bool fBrushMergedAlpha = false;
    M_ShapeStyle* fFillStyle = nullptr;   // owned
    M_ShapeStyle* fFillStyle2 = nullptr;  // owned
    M_ShapeStyle* fLineStyle = nullptr;   // owned
    ZavoScriptMark fScriptMark;  // set once scripts were handed the object

private:
    friend class M_Shape;  // marks its own style
    friend class ZavoDoc;  // notes itself as the holder

    M_ShapeStyle** FreeFillPlace();
    void DeleteEffects(bool fill, bool line);
    bool LoadLegacyEffect(PF_IoStream* stream, M_ShapeStyle** slot, const char* path, ZavoDoc* doc);
    bool fShapesOwn = false;  // not copied: set once, by the shape that embeds it
    const ZavoDoc* fHolder = nullptr;  // not copied
    bool SaveLegacyEffect(PF_IoStream* stream, M_ShapeStyle* effect, const char* path, ZavoDoc* doc);
};

// A new effect for a menu command (style id + kShapeStyleCommandBase), owned by
// the caller; null for any other command.
M_ShapeStyle* CreateShapeStyleFromMenu(int commandID);
// Seeds a new multi-stop gradient with a colour stop; other effects stay as they are.
void PrepareShapeStyleWithColor(M_ShapeStyle* effect, rgb_color colour);
// The fill-effect menu ("Fill Style"), item by item, for the style panel to build.
std::vector<M_ShapeStyleMenuItem> FillStyleMenuItems();
