#pragma once

// Routes the framework's alerts (PF_DoAlert) to toolkit message boxes and its
// beep (PF_Beep) to the toolkit's; called once the toolkit's application object
// exists.
void PFi_InstallQtAlerts();
