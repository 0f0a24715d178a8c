#include "zavocommands.h"

// The application's table is long, so its check runs in this one file rather
// than in every file that includes the table.
#define ZAVO_COMMAND_VALUE(space, name, value) value,
static_assert(PF_MessageId::AllDistinct({PF_MESSAGE_ID_TABLE(PF_MESSAGE_ID_VALUE) ZAVO_MESSAGE_ID_TABLE(
                  PF_MESSAGE_ID_VALUE) ZAVO_COMMAND_TABLE(ZAVO_COMMAND_VALUE)}),
              "two ids of the application, the model and the framework share a value");
