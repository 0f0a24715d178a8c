#pragma once
#include "pf_handler.h"
#include "pf_string.h"

#include <string>
#include <vector>

class PF_Wnd;

// Helps the user pick a writable folder for editable content: it looks for
// folders named like the proposed one beside it (the proposed folder's parent,
// walked three levels deep), tells the user of them, lets the user choose a
// folder and refuses one the user cannot write to.
class EditableContentFolderFinder : public PF_Handler {
public:
    static constexpr int kSearchDepth = 3;
    static constexpr int kChosen = 1;  // the chooser's message

    // Folders named like `proposed` inside its parent, down to kSearchDepth
    // levels, links resolved, in name order, each once.
    static std::vector<std::string> FindNamedFolders(const std::string& proposed);
    // The first free ".writetest", ".writetest1", ".writetest2" … in the folder.
    static std::string WriteTestPath(const std::string& folder);
    // Whether a file can be written (and is removed again) in the folder.
    static bool CanWriteInFolder(const std::string& folder);

    // Runs the whole question; the chosen folder, or empty when the user cancelled.
    std::string FindEditableContentFolder(const std::string& proposed, PF_Wnd* parent);
    bool DoNotAskAgain() const { return fDoNotAskAgain; }

    void HandleMessage(PF_Message* message) override;

private:
    std::string fChosen;
    bool fDoNotAskAgain = false;
};
