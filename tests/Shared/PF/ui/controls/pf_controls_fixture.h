#pragma once
// Controls under test: the interface fonts pinned to the built-in bitmap
// fonts (font height 11, or 13 for the large set), and a layer whose image the
// controls draw into, with no window (logic and pixels) or in a headless
// window (timers, on the harness clock).
#include "pf_app.h"
#include "pf_basewidget.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_qtapplication_fixture.h"
#include "pf_test_geometry.h"
#include "pf_wnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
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
    void HandleMessage(PF_Message* message) override { fCodes.push_back(message->fWhat); }
    std::vector<int> fCodes;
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
