// The program's windows are the toolkit's top-level widgets: each modal one
// is followed up its parents.
#include "modalwindows.h"

#include "pf_contentview_qt.h"
#include "pf_modalruns_qt.h"
#include "pf_wnd.h"

#include <QApplication>

#include <utility>

namespace {

PFi_ContentView* ViewOf(const PF_Wnd* window)
{
    if (!window || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* view = dynamic_cast<PFi_ContentView*>(widget);
        if (view && view->Window() == window)
            return view;
    }
    return nullptr;
}

}  // namespace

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

bool ModalRunIsUp()
{
    return PFi_ModalRuns::Running();
}

void WhenNoModalRunIsUp(const PF_Wnd* window, std::function<void()> then)
{
    // The view outlives its window for a turn of the loop: it is asked then
    // whether it still shows the window.
    if (PFi_ContentView* view = ViewOf(window))
        PFi_ModalRuns::WhenNoneRuns(view, [view, window, then = std::move(then)] {
            if (view->Window() == window)
                then();
        });
}
