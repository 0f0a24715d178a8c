#pragma once

#include "zavoscripthost.h"

#include <memory>

class M_Shape;
class M_Style;
struct InsertTextParams;

// The settings a worker reads that the main thread changes at a click: the
// template new shapes take their style from, the interval of new keys, the
// bone dynamics switch, the keying of IK locks, the limit on render threads and
// the text insertion record, whose texts a script on a worker would otherwise
// free under the main thread.
// A job takes a copy of them on the main thread when it is made, and its worker
// reads that copy inside a Scope; elsewhere the application-wide ones are read.
class WorkerSettings {
public:
    WorkerSettings();  // a copy of what the calling thread sees
    ~WorkerSettings();
    WorkerSettings(const WorkerSettings&) = delete;
    WorkerSettings& operator=(const WorkerSettings&) = delete;

    // What the calling thread sees.
    static M_Shape* NewShapeTemplate();
    static int NewKeyInterval();
    static int RenderThreadLimit();
    static bool BoneDynamicsEnabled();
    static bool AutoLockKeys();
    // The text insertion record scripts read and change in place: inside a
    // Scope the job's copy, which scripts then hold only until the job ends;
    // elsewhere the application's.
    static InsertTextParams& TextInsertion();
    // The style chosen in the style panel, or null: inside a Scope the job's
    // copy of it, which scripts may change and which no document holds;
    // elsewhere the panel's own.
    static M_Style* SelectedStyle();
    // What a script assigns: inside a Scope it changes only the job's copy,
    // which the main thread never reads; the template's copy takes the style
    // of `shape`. Elsewhere the application-wide setting changes.
    static void SetNewShapeTemplate(M_Shape* shape);
    static void SetBoneDynamicsEnabled(bool enabled);
    static void SetAutoLockKeys(bool enabled);
    // Whether `shape` is the application's template, which a shape or mesh being
    // deleted hands on; a worker's shapes, inside a Scope, never are.
    static bool IsApplicationTemplate(const M_Shape* shape);
    // Cuts the application's template loose from `style`, which its closing
    // document is about to free: new shapes would take the freed style.
    static void ForgetTemplateStyle(const M_Style* style);

    // For its lifetime the calling thread sees `settings`, which must outlive it.
    class Scope {
    public:
        explicit Scope(WorkerSettings& settings);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        WorkerSettings* fSaved;
    };

private:
    void TakeTemplateStyle(M_Shape* shape);

    // A stand-alone copy of the style, kept while a script has set no template
    // so that the script's references to it stay good.
    std::unique_ptr<M_Shape> fTemplate;
    bool fHasTemplate = false;
    int fKeyInterval;
    int fRenderThreadLimit;
    bool fBoneDynamics;
    bool fAutoLockKeys;
    std::unique_ptr<InsertTextParams> fTextInsertion;
    // The panel's style lives in a document the main thread edits and closes.
    std::unique_ptr<M_Style> fSelectedStyle;
    ZavoScriptMark fTextInsertionMark;
};
