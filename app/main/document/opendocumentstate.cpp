/*
 * Reads the clock once; the state still starts out not valid.
 */
#include "opendocumentstate.h"

#include "pf_datetime.h"

OpenDocumentState::OpenDocumentState() : fOpenTime(PF_DateTime::currentTime()) {}
