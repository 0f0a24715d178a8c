// The program's windows are the toolkit's top-level widgets: each modal one
// is followed up its parents.
#include "modalwindows.h"

#include "pf_contentview_qt.h"
#include "pf_wnd.h"

#include <QApplication>

bool RunsModalWindowOver(const PF_Wnd* window)
{
    if (!window || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        const auto* view = dynamic_cast<const PFi_ContentView*>(widget);
        const PF_Wnd* candidate = view ? view->Window() : nullptr;
        if (!candidate || candidate == window || !candidate->IsModal())
            continue;
        for (const PF_Wnd* parent = candidate->ParentWnd(); parent; parent = parent->ParentWnd()) {
            if (parent == window)
                return true;
        }
    }
    return false;
}
