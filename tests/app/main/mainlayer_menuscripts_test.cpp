// The Scripts menu's state: each menu script is asked whether it is enabled,
// up to the last command the menu has room for.
#include "mainlayertest.h"

#include "zavodoc.h"

#include <string>

TEST_F(MainLayerTest, OnlyTheMenuScriptsTheMenuHoldsAreAsked)
{
    for (int i = 0; i < 200; ++i) {
        const std::string name = "Ask" + std::to_string(1000 + i);
        Write(At("scripts/factory/Menu/Zzz/" + name + ".lua"),
              "ScriptName = '" + name + "'\n" + name + " = {}\n" + "function " + name +
                  ":IsEnabled(moho) Asked = tostring((tonumber(Asked) or 0) + 1) return false end\n");
    }
    ScriptManager& scripts = LoadScripts();
    ASSERT_EQ(scripts.MenuScripts().size(), 200u);
    OpenWindow();
    Send(3110);
    const std::string before = Global("Asked");
    const int asked = before.empty() ? 0 : std::stoi(before);
    Layer()->UpdateMenus();
    EXPECT_EQ(std::stoi(Global("Asked")) - asked, 197);
}
