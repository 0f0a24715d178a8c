#pragma once

#include <string>
#include <vector>

class M_Skeleton;
class ZavoLayer;

// The names of the bones a layer's bone bindings mean, taken from the bone
// layer that holds it before it moves. Bones are bound by number, and another
// bone layer numbers its bones its own way: after the move each binding
// follows the bone of the same name there, and one whose bone has no
// namesake there is cleared, so that nothing follows an unrelated bone. A
// layer that no bone layer held keeps its numbers: a script may have set them
// ahead of the move, or the layer was only taken out for a while.
class BoneBindingNames {
public:
    explicit BoneBindingNames(const ZavoLayer& layer);
    // Names read back from a snapshot; none when no bone layer held the layer.
    explicit BoneBindingNames(std::vector<std::string> names);
    // For numbers that name no bone any more, as those of a layer read from a
    // file it was saved into alone: each is cleared.
    static BoneBindingNames Forgotten();

    const std::vector<std::string>& Names() const { return fNames; }
    // Renumbers the bindings of the layer and of the layers inside it that the
    // bone layer now holding it moves; -1 for a bone without a namesake.
    void Rebind(ZavoLayer& layer) const;

private:
    BoneBindingNames() = default;
    int NamesakeOf(const M_Skeleton& skeleton, int bone) const;

    std::vector<std::string> fNames;  // by bone number
    bool fKeepsNumbers = false;
};
