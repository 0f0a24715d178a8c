/*
 * Stores the chosen path in fPath; a later matching message overwrites it.
 */
#include "openfilehandler.h"

#include "pf_message.h"

void OpenFileHandler::HandleMessage(PF_Message* message)
{
    if (message->fWhat == kChosenPath && message->HasKey("path"))
        fPath = message->GetString("path");
}
