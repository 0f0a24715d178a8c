#pragma once

// Routes the framework's alerts (PF_DoAlert) to toolkit message boxes; called once
// the toolkit's application object exists.
void PFi_InstallQtAlerts();
