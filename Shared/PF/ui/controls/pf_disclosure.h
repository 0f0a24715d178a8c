#pragma once
#include "pf_basewidget.h"

// A bare triangle that points right when collapsed and down when expanded;
// a click toggles it. Tables follow its value through observation.
class PF_Disclosure : public PF_BaseWidget {
public:
    explicit PF_Disclosure(unsigned int followFlags);
    ~PF_Disclosure() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    bool SupportsKVOForKey(const char* key) override;
    PF_Message* ValueForKey(const char* key) override;
    PF_Message* PreviousValueForKey(const char* key) override;  // always the other state
    PF_BaseWidget* Clone() override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void RedrawMe(PF_Graphics* graphics) override;

    void SetValue(bool expanded, bool redraw, bool notify);
    bool Value() const { return fValue; }
    // 0 (the default) sends nothing on a click.
    void SetMessageId(int messageId) { fMessageId = messageId; }

private:
    bool fValue = false;
    int fMessageId = 0;
};
