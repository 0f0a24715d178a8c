#pragma once

// Routes the framework's alerts (PF_DoAlert) to the framework's own alert
// window (PF_SmartAlert), or to the system log where no window can show, and its
// beep (PF_Beep) to the toolkit's; called once the toolkit's application object
// exists.
void PFi_InstallQtAlerts();
