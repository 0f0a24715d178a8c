#pragma once

class ZavoView;

// The view an event record names, which a script may set to any view it
// holds. Once that view closes the field names the fallback instead (the
// record's own view, or none), never the freed view.
class ViewField {
public:
    ViewField(ZavoView** field, ZavoView* fallback);
    ~ViewField();
    ViewField(const ViewField&) = delete;
    ViewField& operator=(const ViewField&) = delete;

    // Called as `view` closes.
    static void Forget(const ZavoView* view);

private:
    ZavoView** fField;
    ZavoView* fFallback;
};
