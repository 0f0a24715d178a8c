#pragma once

#include "pf_path.h"

class M_Mesh;
class PF_BBox;
class PF_PathList;
class PF_String;
struct InsertTextParams;

// Word balloons: vector drawings kept as documents in "Word Balloons" content
// folders, put into a mesh and stretched around inserted text. Static
// operations only; nothing is kept between calls.
class PF_WordBalloon {
public:
    PF_WordBalloon() = delete;

    // Where the content folders are. The model does not reach the application
    // object, so the application installs these once at start-up; until then
    // there is no balloon folder. `user(sub)` answers the user's support-files
    // folder with sub appended (empty when the user has none); `factory(kind,
    // edition)` answers the factory folders of a kind, the common folder first
    // and the edition's second, or null (the caller deletes the list).
    using UserFolderSource = PF_Path (*)(const char* sub);
    using FactoryFolderSource = PF_PathList* (*)(const char* kind, const char* edition);
    static void SetFolderSources(UserFolderSource user, FactoryFolderSource factory);

    // The user's balloon folder, or with `factory` the common (second false) or
    // edition (second true) factory folder; empty when there is none.
    static PF_Path BalloonsDir(bool factory, bool second);
    // The balloon document for a name: the first folder of user, factory common,
    // factory edition that holds name.zavo or name.orva decides; empty when none
    // does, and for a name that is not a plain file name (a separator, "." or "..").
    static PF_Path PathToBalloonFile(const char* name);
    // The percentage given for a pose in a pose text (name, tab, value, tab, ...);
    // 0 when absent, empty or malformed.
    static int ValueFromBalloonPoseString(const char* poseName, const PF_String& poses);

    // Replaces the mesh with the chosen balloon, flipped and recoloured as the
    // parameters ask; box receives the balloon's text region. False, with the
    // mesh unchanged, when there is no balloon to put in.
    static bool CreateBalloon(const InsertTextParams& params, M_Mesh* mesh, PF_BBox& box);
    // Stretches the balloon points first .. first + count - 1 so that the text
    // region `box` fits the text points that follow them, centres the text in the
    // region and scales the balloon by the balloon size. Only positions (fPos)
    // change; box follows the stretch.
    static void AdjustMeshForText(const InsertTextParams& params, M_Mesh* mesh, int first, int count, PF_BBox& box);
};
