/*
 * Gives both settings for new keys their starting value, 1.
 */
#include "zavoglobals.h"

int ZavoGlobals::DefaultInterp = 1;
int ZavoGlobals::DefaultInterval = 1;
