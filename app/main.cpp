#include "zavoentry.h"

int main(int argc, char** argv)
{
    return ZavoEntry(argc, argv);
}
