#include "pf_processentry.h"
#include "zavo.h"

int main(int argc, char** argv)
{
    return PF_ProcessEntry(argc, argv, PF_Main);
}
