/*
 * Keeps one process-wide listener in an atomic pointer; an announcement loads it once, so its
 * WillWrite and DidWrite reach the same listener.
 */
#include "pf_ownwrites.h"

#include <atomic>

namespace {

std::atomic<PF_OwnWriteListener*> gListener {nullptr};

} // namespace

void PF_SetOwnWriteListener(PF_OwnWriteListener* listener)
{
    gListener.store(listener);
}

PF_OwnWrite::PF_OwnWrite(const std::string& path) : fListener(gListener.load())
{
    if (!fListener)
        return;
    fPath = path;
    fListener->WillWrite(fPath.c_str());
}

PF_OwnWrite::~PF_OwnWrite()
{
    if (fListener)
        fListener->DidWrite(fPath.c_str());
}
