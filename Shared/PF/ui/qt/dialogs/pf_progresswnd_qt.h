#pragma once

class PF_ProgressWnd;
class PFi_ProgressWindow;

// The toolkit side of progress windows: a small window with the title, a bar from
// 0 to 100 and the cancel button. Installed with PF_ProgressWnd::SetPlatformMaker
// while the event loop runs; null without a widget application. Caller owns.
PFi_ProgressWindow* PFi_MakeQtProgressWindow(PF_ProgressWnd& window);
