#include "pf_keydispatch.h"

#include "pf_app.h"
#include "pf_smartalertwnd.h"
#include "pf_textcontrol.h"
#include "pf_tooltip.h"
#include "pf_wnd.h"

namespace {

constexpr unsigned int kCommandModifier = 2u;

// The key's code, or its base character when it has none.
int ApplicationKey(const PF_KeyDispatch::Key& key)
{
    return key.code != 0 ? key.code : key.baseCharacter;
}

}  // namespace

std::vector<PF_KeyDispatch::Receiver> PF_KeyDispatch::PressOrder(bool command, bool fieldTakesCommand,
                                                                 bool fieldFocused)
{
    if (command && fieldTakesCommand)
        return {kWindow};
    if (command)
        return {kMenus, kApplication, kWindow};
    if (fieldFocused)
        return {kApplication, kWindow};
    return {kApplication, kMenus, kWindow};
}

void PF_KeyDispatch::Press(PF_Wnd* window, const Key& key, const std::function<bool()>& menus)
{
    PF_ToolTip::RemoveCurrent();
    // An alert's button letters are its own: the application's shortcuts take
    // plain letters too (the tools), which would act behind the alert.
    if (auto* alert = dynamic_cast<SmartAlertWnd*>(window); alert && alert->PressesButton(key.code, key.modifiers)) {
        window->OnKeyDown(key.code, key.modifiers, key.baseCharacter);
        return;
    }
    const bool command = key.modifiers & kCommandModifier;
    // The tools' plain keys would act behind an open menu; shortcuts with
    // Command still run, as the menus' key equivalents do over any window.
    if (!command && window->MenusHoldKeys()) {
        window->OnKeyDown(key.code, key.modifiers, key.baseCharacter);
        return;
    }
    const bool fieldTakesCommand = command && PF_TextControl::FocusedFieldTakesCommandKey(key.baseCharacter);
    for (const Receiver receiver : PressOrder(command, fieldTakesCommand, gFocusedTextControl != nullptr)) {
        switch (receiver) {
        case kMenus:
            if (menus())
                return;
            break;
        case kApplication:
            if (PF_App::gApp && PF_App::gApp->AppKeyDown(ApplicationKey(key), key.modifiers))
                return;
            break;
        case kWindow:
            window->OnKeyDown(key.code, key.modifiers, key.baseCharacter);
            return;
        }
    }
}

void PF_KeyDispatch::Release(PF_Wnd* window, const Key& key)
{
    if (window->MenusHoldRelease(key.code)) {
        window->OnKeyUp(key.code, key.modifiers, key.baseCharacter);
        return;
    }
    if (PF_App::gApp && PF_App::gApp->AppKeyUp(ApplicationKey(key), key.modifiers))
        return;
    window->OnKeyUp(key.code, key.modifiers, key.baseCharacter);
}
