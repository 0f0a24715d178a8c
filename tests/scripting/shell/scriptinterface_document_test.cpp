// Scripts run by the developer's script runner against a saved document.
#include "scriptapitest.h"

#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"
#include "pf_documentformat.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

class ScriptDocumentTest : public ScriptApiTest {
protected:
    // Runs zavo-luatest on the document and the script; its exit status and
    // standard output.
    int RunLuaTest(const std::string& document, const std::string& script, std::string* out)
    {
        FILE* pipe = popen((std::string(ZAVO_LUATEST) + " '" + document + "' '" + script + "' 2>&1").c_str(), "r");
        out->clear();
        char block[512];
        while (pipe && std::fgets(block, sizeof block, pipe))
            *out += block;
        const int status = pipe ? pclose(pipe) : -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

}  // namespace

// Duplicates numbered after their sources, a filled triangle made of its
// selected points, counts, and document units of a 480-pixel-high frame.
TEST_F(ScriptDocumentTest, ScriptsWorkOnASavedDocument)
{
    ZavoDoc doc;
    doc.SetShape(640, 480);
    for (const char* name : {"Arm 2", "Arm 10", "Arm x"}) {
        auto* layer = new MeshLayer;
        layer->SetName(name);
        doc.AddLayer(layer);
    }
    auto* drawing = static_cast<MeshLayer*>(doc.Layer(0));
    AddCurve(*drawing->Mesh(), {{0, 0}, {0.5f, 0}, {0, 0.5f}}, true, {0, 1, 2});
    doc.SetSelLayer(drawing, false, true);
    const std::string path = fFolder + "/fixture.zavo";
    ASSERT_EQ(doc.Save(path.c_str(), PF_DocumentFormat::TypeForPath(path.c_str()), nullptr, false, nullptr, 0, false,
                       false),
              0);
    const std::string script = Write("document.lua", R"(
function TestDocument(si)
  local doc = si.document
  for i = doc:CountLayers() - 1, 0, -1 do si:DuplicateLayer(doc:Layer(i)) end
  local names = {}
  for i = 0, doc:CountLayers() - 1 do names[#names + 1] = doc:Layer(i):Name() end
  print(table.concat(names, ", "))
  si:SetSelLayer(doc:LayerByName("Arm 2"))
  print(si:CountPoints(), si:CountSelectedPoints(), si:CountEdges(), si:CountSelectedEdges())
  print(si:CreateShape(true), si:CreateShape(true), si:CountShapes(), si:CountFilledShapes())
  print(si:PixelToDoc(240), si:DocToPixel(0.5))
end)");
    std::string out;
    EXPECT_EQ(RunLuaTest(path, script, &out), 0) << out;
    EXPECT_EQ(out, "Arm 2, Arm 3, Arm 10, Arm 11, Arm x, Arm x 2\n"
                   "3\t3\t3\t3\n"
                   "0\t0\t1\t1\n"
                   "0.5\t240\n");
}
