#pragma once
#include <memory>

// A progress bar on the application's icon in the desktop's launcher (dock,
// task bar). It keeps its value and visibility and tells the launcher whenever
// one of them changes.
class PF_DockProgress {
public:
    // Null when the desktop has no launcher to tell (no session bus).
    static std::unique_ptr<PF_DockProgress> Create();
    ~PF_DockProgress();  // hides the bar
    PF_DockProgress(const PF_DockProgress&) = delete;
    PF_DockProgress& operator=(const PF_DockProgress&) = delete;

    void SetValue(double value);  // 0 to 100; values outside are limited to it
    void Show();
    void Hide();
    // Tells the launcher the current state again.
    void Redraw();

    double Value() const { return fValue; }
    bool IsVisible() const { return fVisible; }

private:
    PF_DockProgress() = default;

    double fValue = 0;
    bool fVisible = false;
};
