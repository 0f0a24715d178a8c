// The order in which menus, the application and the window are offered a key press.
#include "pf_keydispatch.h"

#include <gtest/gtest.h>

// Checks PressOrder as a plain function of three flags, each row giving the flags and the full
// list of receivers in the order expected.
TEST(PF_KeyDispatch, PressesGoToTheMenusTheApplicationAndTheWindowInTheirOrder)
{
    using D = PF_KeyDispatch;
    const struct {
        const char* name;
        // fieldTakesCommand is set only along with the other two, and then the window alone gets
        // the key. A focused field without command drops the menus.
        bool command, fieldTakesCommand, fieldFocused;
        std::vector<D::Receiver> order;
    } kCases[] = {
        {"command key", true, false, false, {D::kMenus, D::kApplication, D::kWindow}},
        {"command key beside a field", true, false, true, {D::kMenus, D::kApplication, D::kWindow}},
        {"the field's own editing command", true, true, true, {D::kWindow}},
        {"plain key", false, false, false, {D::kApplication, D::kMenus, D::kWindow}},
        {"typing into a field", false, false, true, {D::kApplication, D::kWindow}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(D::PressOrder(c.command, c.fieldTakesCommand, c.fieldFocused), c.order) << c.name;
}
