#include "bpath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

BPath::~BPath() = default;

BPath& BPath::operator=(const BPath& other)
{
    if (this == &other)
        return *this;
    fHasBase = other.fHasBase;
    std::string base = other.fBase.String();
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    fBase = base.c_str();
    fRelative = other.fRelative;
    fGiven = other.fGiven;
    fFull = other.fFull;
    fResolved = other.fResolved;
    return *this;
}

void BPath::SetPath(const char* path)
{
    fGiven = path ? path : "";
    fRelative = fGiven.String()[0] != '/';
    HandleNewPath();
}

void BPath::SetBase(const char* base)
{
    fHasBase = base != nullptr;
    fBase = base;
    HandleNewPath();
}

void BPath::HandleNewPath()
{
    fResolved = fGiven;
    if (!fRelative) {
        fFull = fResolved;
        return;
    }
    std::string full = fHasBase ? fBase.String() : "";
    const std::string given = fGiven.String();
    if (!full.empty() && !given.empty() && full.back() != '/' && given.front() != '/')
        full += '/';
    full += given;
    fFull = full.c_str();
}

void BPath::AppendPath(const char* component)
{
    if (!component || !*component)
        return;
    std::string given = fGiven.String();
    if (!given.empty()) {
        const bool slashBefore = given.back() == '/';
        const bool slashAfter = component[0] == '/';
        if (slashBefore && slashAfter)
            given.pop_back();
        else if (!slashBefore && !slashAfter)
            given += '/';
    }
    given += component;
    fGiven = given.c_str();
    HandleNewPath();
}

void BPath::MoveUpOneFolder()
{
    for (;;) {
        const std::string given = fGiven.String();
        if (given.empty())
            return;
        if (given.size() > 1 && given.back() == '/') {
            SetPath(given.substr(0, given.size() - 1).c_str());
            continue;
        }
        const size_t lastSlash = given.rfind('/');
        if (lastSlash == 0) {
            const std::string full = fFull.String();
            const std::string up = full.substr(0, full.rfind('/'));
            SetPath(!up.empty() ? up.c_str() : (fRelative ? "" : "/"));
            return;
        }
        if (lastSlash == std::string::npos) {
            const std::string full = fFull.String();
            if (!full.empty() && full != given) {
                SetPath(full.c_str());
                continue;
            }
            SetPath("");
            return;
        }
        SetPath(given.substr(0, lastSlash).c_str());
        return;
    }
}

void BPath::DeleteThisFile() const
{
    struct stat status;
    if (lstat(fFull.String(), &status) != 0)
        return;
    if (S_ISDIR(status.st_mode))
        rmdir(fFull.String());
    else
        unlink(fFull.String());
}

void BPath::CreateDir() const
{
    struct stat status;
    if (stat(fFull.String(), &status) == 0 && S_ISDIR(status.st_mode))
        return;
    std::string path = fFull.String();
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    auto make = [](const std::string& folder) {
        if (access(folder.c_str(), F_OK) == 0)
            return true;
        return mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
    };
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (!make(path.substr(0, slash)))
            return;
    }
    if (!path.empty())
        make(path);
}

void BPath::ClearPaths()
{
    fGiven = BString();
    fFull = BString();
    fResolved = BString();
}
