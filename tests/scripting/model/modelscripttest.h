#pragma once

#include "grouplayer.h"
#include "scriptmanager.h"
#include "scripttestsupport.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <memory>
#include <string>
#include <vector>

// The script state with the model package, and a small document scripts reach
// as the global "doc" (and its layers as the globals in brackets):
//   0 "Layer 3"      vector layer [layer3]
//   1 "Group"        group [group] holding "Arm left" [arm] and "Take 2b" [take]
//   2 "Mouth"        switch layer [mouth] holding "Mouth 1" [mouth1] and "Mouth 2"
class ModelScriptTest : public ScriptTest {
protected:
    void SetUp() override;
    void TearDown() override;

    lua_State* State() { return fHost.State(); }
    // Runs a chunk; its error message without the chunk's position, or "".
    std::string Run(const std::string& code);
    // What Numbers gives for nil.
    static constexpr double kNil = -1e300;
    // The values of an expression list: numbers, booleans as 0 and 1, nil as
    // kNil; Texts gives texts and numbers as text, other values as "<type>".
    std::vector<double> Numbers(const std::string& expression);
    std::vector<std::string> Texts(const std::string& expression);

    ScriptManager fHost;
    std::unique_ptr<ZavoDoc> fDoc;
    ZavoLayer* fLayer3 = nullptr;
    GroupLayer* fGroup = nullptr;
    ZavoLayer* fArm = nullptr;
    ZavoLayer* fTake = nullptr;
    GroupLayer* fSwitch = nullptr;
};
