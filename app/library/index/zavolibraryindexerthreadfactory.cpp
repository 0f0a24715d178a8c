#include "zavolibraryindexerthreadfactory.h"

#include "barraystring.h"
#include "bpath.h"
#include "zavolibraryindexerthread.h"

KQSQLiteDatabaseUpdateThread* ZavoLibraryIndexerThreadFactory::NewThread(const BArrayString* folders,
                                                                         KQSQLiteDatabasePhase phase)
{
    return new ZavoLibraryIndexerThread(this, phase, folders ? *folders : BArrayString());
}

KQSQLiteDatabaseUpdateThread* ZavoLibraryIndexerThreadFactory::NewThread(const BPath& path,
                                                                         KQSQLiteDatabasePhase phase)
{
    BArrayString folders;
    if (!path.FullPath().IsEmpty())
        folders.Add(path.FullPath());
    return new ZavoLibraryIndexerThread(this, phase, folders);
}
