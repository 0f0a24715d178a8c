#pragma once
#include "apptext.h"
#include "heldlayer.h"
#include "pf_alert.h"
#include "pf_string.h"
#include "pf_textcontrol.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <string>

// What the two action name dialogs share: names never hold double quotes,
// and a name already used by another action of the layer is refused with an
// alert.
namespace ActionNames {

inline std::string WithoutQuotes(const char* text)
{
    std::string result;
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c != '"')
            result += *c;
    }
    return result;
}

// Puts the proposed name back into an empty field; false when it did.
inline bool KeepsText(PF_TextControl* field, const PF_String& proposed, std::string* name)
{
    const char* text = field->Value();
    *name = WithoutQuotes(text);
    if (text && *text && !name->empty())
        return true;
    field->SetValue(proposed.Buffer(), true, false);
    return false;
}

// The dialog's layer found again through its document at each use: a floating
// panel may delete it while the dialog runs. A layer of no document is taken
// as it is.
inline ZavoLayer* Refound(ZavoDoc* doc, const HeldLayer& held, ZavoLayer* layer)
{
    return doc ? held.Get() : layer;
}

inline bool Clashes(PF_Wnd* window, ZavoLayer* layer, const std::string& name)
{
    if (!layer || !layer->HasAction(name.c_str()))
        return false;
    PF_DoAlert(window, 1,
               AppText("/Windows/Actions/ThisLayerAlreadyHasAnActionWithThatName=This layer already has an action "
                       "with that name."),
               nullptr, nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
    return true;
}

}  // namespace ActionNames
