#pragma once
// Controls under test: the interface fonts pinned to the built-in bitmap
// fonts (font height 11, or 13 for the large set), and a layer whose image the
// controls draw into, with no window (logic and pixels) or in a headless
// window (timers, on the harness clock).
#include "../../graphics/keptinterfacecolours.h"
#include "pf_app.h"
#include "pf_basewidget.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_qtapplication_fixture.h"
#include "pf_test_geometry.h"
#include "pf_wnd.h"

#include <functional>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Installs the built-in fonts as the interface fonts for one scope.
class PF_PinnedInterfaceFonts {
public:
    explicit PF_PinnedInterfaceFonts(bool large = false)
        : fRegular(PF_Font::CreateBuiltinFont(large ? PF_BuiltinFont::kRegularLarge : PF_BuiltinFont::kRegularSmall)),
          fBold(PF_Font::CreateBuiltinFont(large ? PF_BuiltinFont::kBoldLarge : PF_BuiltinFont::kBoldSmall)),
          fBoldLarge(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kBoldLarge)),
          fSaved {PF_App::gRegularFont, PF_App::gBoldFont, PF_App::gBoldLargeFont}
    {
        PF_App::gRegularFont = fRegular.get();
        PF_App::gBoldFont = fBold.get();
        PF_App::gBoldLargeFont = fBoldLarge.get();
    }
    ~PF_PinnedInterfaceFonts()
    {
        PF_App::gRegularFont = fSaved[0];
        PF_App::gBoldFont = fSaved[1];
        PF_App::gBoldLargeFont = fSaved[2];
    }
    PF_PinnedInterfaceFonts(const PF_PinnedInterfaceFonts&) = delete;
    PF_PinnedInterfaceFonts& operator=(const PF_PinnedInterfaceFonts&) = delete;

private:
    std::unique_ptr<PF_Font> fRegular, fBold, fBoldLarge;
    PF_Font* fSaved[3];
};

// Observes "WidgetValue" (before and after) and logs each notification as
// "<name> prior <old>" or "<name> after <new>".
class PF_ValueObserver {
public:
    PF_ValueObserver(PF_Object* object, std::string name, std::vector<std::string>* log)
        : fObject(object), fName(std::move(name)), fLog(log)
    {
        object->AddKeyValueObserver(Notify, PFKeyValueObservingOptionPrior | PFKeyValueObservingOptionOld,
                                    "WidgetValue", this);
    }
    ~PF_ValueObserver() { fObject->RemoveKeyValueObserver(Notify, "WidgetValue", this); }
    PF_ValueObserver(const PF_ValueObserver&) = delete;
    PF_ValueObserver& operator=(const PF_ValueObserver&) = delete;

private:
    static void Notify(PF_Object*, const char*, void* context, PF_Message* change)
    {
        auto* self = static_cast<PF_ValueObserver*>(context);
        const bool prior = change->GetBool(PFKeyValueChangeNotificationIsPriorKey);
        PF_String value;
        if (prior) {
            value = change->GetString(PFKeyValueChangeOldKey);
        } else if (const PF_Message* now = change->GetMessage(PFKeyValueChangeNewKey)) {
            value = now->GetString("WidgetValue");
        }
        self->fLog->push_back(self->fName + (prior ? " prior " : " after ") + value.Buffer());
    }

    PF_Object* fObject;
    std::string fName;
    std::vector<std::string>* fLog;
};

// Takes the view out of its parent and deletes it once its "WidgetValue" has
// changed, as a dialog closing on a new value does.
class PF_DeleteOnChange {
public:
    explicit PF_DeleteOnChange(PF_View* view) : fView(view)
    {
        view->AddKeyValueObserver(Notify, 0, "WidgetValue", this);
    }
    bool Deleted() const { return fView == nullptr; }

private:
    static void Notify(PF_Object*, const char*, void* context, PF_Message*)
    {
        auto* self = static_cast<PF_DeleteOnChange*>(context);
        if (!self->fView)
            return;
        if (PF_View* parent = self->fView->Parent())
            parent->RemoveChild(self->fView);
        delete std::exchange(self->fView, nullptr);
    }

    PF_View* fView;
};

// A table's data source that rebuilds its rows on a cell's change: deletes
// the observed view at the first change of its "WidgetValue".
class PF_ViewDeletingObserver {
public:
    explicit PF_ViewDeletingObserver(PF_View* view) : fView(view)
    {
        view->AddKeyValueObserver(Notify, PFKeyValueObservingOptionNew, "WidgetValue", this);
    }
    ~PF_ViewDeletingObserver()
    {
        if (fView)
            fView->RemoveKeyValueObserver(Notify, "WidgetValue", this);
    }
    PF_ViewDeletingObserver(const PF_ViewDeletingObserver&) = delete;
    PF_ViewDeletingObserver& operator=(const PF_ViewDeletingObserver&) = delete;
    bool Deleted() const { return fView == nullptr; }

private:
    static void Notify(PF_Object* object, const char* key, void* context, PF_Message* change)
    {
        auto* self = static_cast<PF_ViewDeletingObserver*>(context);
        PF_View* view = self->fView;
        self->fView = nullptr;
        if (!view || change->GetInt(PFKeyValueChangeKindKey) == PFKeyValueChangeDestruction) {
            object->RemoveKeyValueObserver(Notify, key, context);
            return;
        }
        object->RemoveKeyValueObserver(Notify, key, context);
        if (view->Parent())
            view->Parent()->RemoveChild(view);
        delete view;
    }

    PF_View* fView;
};

// Collects the what codes that reach it.
class PF_MessageLog : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override { fCodes.push_back(message->fWhat); }
    std::vector<int> fCodes;
};

// A layer of its own size with no window; messages that climb to it land in fLog.
class PF_LoggingLayer : public PF_Layer {
public:
    PF_LoggingLayer(int width, int height)
    {
        SetShape(width, height);
    }
    void HandleMessage(PF_Message* message) override
    {
        fCodes.push_back(message->fWhat);
        if (fHeard)
            fHeard(message->fWhat);
    }
    std::vector<int> fCodes;
    std::function<void(int what)> fHeard;  // told of every message once it is logged
};

// Pixel (x, y) of a 32-bit image as stored (a, r, g, b bytes).
inline PF_TestPixel ImagePixel(const PF_image& image, int x, int y)
{
    const uint8_t* p = image.PixelAddress(x, y);
    return {p[0], p[1], p[2], p[3]};
}

inline PF_TestPixel Opaque(rgb_color c)
{
    return {255, c.r, c.g, c.b};
}

// A headless window holding one layer (width x height) whose one top-level
// view, the panel, holds the controls under test. Pointer input goes through
// the window in its own coordinates, as the event bridge delivers it.
class PF_ControlsTest : public PF_QtApplicationTest {
protected:
    // The tests paint with colours of their own; the theme comes back after each.
    const KeptInterfaceColours fKeptColours;

    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fFonts = std::make_unique<PF_PinnedInterfaceFonts>();
        OpenPanel(300, 120);
    }
    void TearDown() override
    {
        fWindow.reset();
        fFonts.reset();
        PF_QtApplicationTest::TearDown();
    }

    void OpenPanel(int width, int height)
    {
        fWindow = std::make_unique<PF_Wnd>();
        fLayer = new PF_LoggingLayer(width, height);
        fPanel = new PF_View(FOLLOW_LEFT | FOLLOW_TOP);
        fPanel->SetShape(width, height);
        fLayer->AddChild(fPanel);
        fWindow->AddLayer(fLayer);
    }

    // Adds the control at (x, y) of the panel and lets it capture and draw.
    template <typename Control>
    Control* Add(Control* control, int x = 10, int y = 10)
    {
        fPanel->AddChild(control);
        control->MoveTo(x, y);
        control->InitBackground();
        return control;
    }

    void Down(PF_Point where, unsigned int modifiers = 0) { fWindow->OnMouseDown(where, 1, modifiers, nullptr); }
    void MoveHeld(PF_Point where, unsigned int modifiers = 0) { fWindow->OnMouseMove(where, modifiers, nullptr); }
    void Up(PF_Point where, unsigned int modifiers = 0) { fWindow->OnMouseUp(where, 1, modifiers, nullptr); }
    void ClickAt(PF_Point where, unsigned int modifiers = 0)
    {
        Down(where, modifiers);
        Up(where, modifiers);
    }
    // A point of a control, in window coordinates.
    static PF_Point InWindow(const PF_View* control, int x, int y)
    {
        const PF_Rect f = control->LayerFrame();
        return PF_Point(f.left + x, f.top + y);
    }
    // A pixel of a control as it sits in the layer image.
    PF_TestPixel PixelOf(const PF_View* control, int x, int y) const
    {
        const PF_Rect f = control->LayerFrame();
        return ImagePixel(fLayer->Image(), f.left + x, f.top + y);
    }

    std::unique_ptr<PF_PinnedInterfaceFonts> fFonts;
    std::unique_ptr<PF_Wnd> fWindow;
    PF_LoggingLayer* fLayer = nullptr;  // owned by the window
    PF_View* fPanel = nullptr;          // owned by the layer
    std::vector<std::string> fLog;
};
