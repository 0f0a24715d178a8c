/*
 * Builds a record by having the render manager fill its options in place.
 */
#include "batchitemrecord.h"

#include "zavorendermgr.h"

BatchItemRecord::BatchItemRecord()
{
    ZavoRenderMgr::InitRenderOptions(&fOptions);
}
