#pragma once
#include <memory>

namespace PF {

namespace detail {
class PlatformImp;  // the platform's side of an activity: its token slot
}

// A system activity held while a long job (rendering) runs, so that the machine
// does not go to sleep meanwhile. The activity ends when the object goes.
class PF_Activity {
public:
    PF_Activity();   // holds no activity yet
    ~PF_Activity();  // ends the activity when one is held
    PF_Activity(const PF_Activity&) = delete;
    PF_Activity& operator=(const PF_Activity&) = delete;

    // Begins a user-initiated activity that also keeps the system from idle
    // sleep, with `reason` shown to the user where the platform shows one.
    void Begin(const char* reason);

private:
    std::unique_ptr<detail::PlatformImp> fImp;  // owned
};

} // namespace PF
