#pragma once
#include <QOpenGLWidget>

#include <memory>

class QOpenGLFramebufferObject;

class PF_GLView;

// The native OpenGL view of a PF_GLView: a child of the window's content view
// over the framework view's frame, transparent for the pointer so that events
// reach the content view. Each paint runs the framework view's drawing. A
// native view whose framework view goes stays hidden in its window as a spare
// for the next one: making an OpenGL context (and compiling its shaders) costs
// far more than the view itself.
class PFi_GLView final : public QOpenGLWidget {
public:
    PFi_GLView(QWidget* contentView, const QRect& frame, PF_GLView* view);
    ~PFi_GLView() override;

    void Forget() { fView = nullptr; }  // the framework view is gone
    // A spare view (its framework view gone) serves another framework view.
    bool IsSpare() const { return fView == nullptr; }
    void Adopt(PF_GLView* view) { fView = view; }
    // The multisampled surface of the widget's size bound for drawing; false
    // when it cannot be made.
    bool BindMultisampled();
    // Its pixels averaged into the widget's own surface, which is bound again.
    void ResolveMultisampled();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    PF_GLView* fView;  // not owned
    // Made on the first antialiased pass, in the widget's context.
    std::unique_ptr<QOpenGLFramebufferObject> fMultisampled;
};
