/*
 * Keeps one list of document addresses and compares them without following them, so even a freed
 * document's pointer can be asked about.
 */
#include "opendocuments.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<const ZavoDoc*>& Documents()
{
    static std::vector<const ZavoDoc*> documents;
    return documents;
}

}  // namespace

void OpenDocuments::Opened(const ZavoDoc* doc)
{
    // Repeats are dropped, so one Closed ends any number of Opened calls.
    if (doc && !IsOpen(doc))
        Documents().push_back(doc);
}

void OpenDocuments::Closed(const ZavoDoc* doc)
{
    std::erase(Documents(), doc);
}

bool OpenDocuments::IsOpen(const ZavoDoc* doc)
{
    const auto& documents = Documents();
    return std::find(documents.begin(), documents.end(), doc) != documents.end();
}
