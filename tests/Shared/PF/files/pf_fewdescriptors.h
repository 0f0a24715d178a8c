#pragma once
// Takes every file descriptor the process may open but a few, for as long as
// it lives, so that code under test has only those few to work with.
#include <sys/resource.h>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

class PF_FewDescriptors {
public:
    explicit PF_FewDescriptors(int spare)
    {
        getrlimit(RLIMIT_NOFILE, &fPrevious);
        rlimit limit = fPrevious;
        limit.rlim_cur = std::min<rlim_t>(fPrevious.rlim_cur, 4096);
        setrlimit(RLIMIT_NOFILE, &limit);
        for (int fd; (fd = open("/", O_RDONLY | O_CLOEXEC)) >= 0;)
            fTaken.push_back(fd);
        for (; spare > 0 && !fTaken.empty(); --spare) {
            close(fTaken.back());
            fTaken.pop_back();
        }
    }
    ~PF_FewDescriptors()
    {
        for (int fd : fTaken)
            close(fd);
        setrlimit(RLIMIT_NOFILE, &fPrevious);
    }
    PF_FewDescriptors(const PF_FewDescriptors&) = delete;
    PF_FewDescriptors& operator=(const PF_FewDescriptors&) = delete;

private:
    rlimit fPrevious {};
    std::vector<int> fTaken;
};
