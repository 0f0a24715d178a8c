/*
 * Finds the creator for a type name by scanning a table of name and creator pairs from front to
 * back. The constructor fills the table, so the entries that registerObject appends come after the
 * built-in ones. Both registerObject and createObject reach it through sharedFactory, while the
 * reporter for unmatched names sits outside the factory in an atomic, so setting it does not build
 * the factory.
 */
#include "zavolayerfactory.h"

#include "audiolayer.h"
#include "bonelayer.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "notelayer.h"
#include "particlelayer.h"
#include "patchlayer.h"
#include "switchlayer.h"
#include "textlayer.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<ZavoLayerFactory::Reporter> gReporter{nullptr};

}  // namespace

ZavoLayerFactory::ZavoLayerFactory()
{
    fEntries = {
        {"SwitchLayer", &SwitchLayer::newSwitchLayer},
        {"GroupLayer", &GroupLayer::newGroupLayer},
        {"ImageLayer", &ImageLayer::newImageLayer},
        {"AudioLayer", &AudioLayer::newAudioLayer},
        {"TextLayer", &TextLayer::newTextLayer},
        {"MeshLayer", &MeshLayer::newMeshLayer},
        {"Mesh3DLayer", &Mesh3DLayer::newMesh3DLayer},
        {"ParticleLayer", &ParticleLayer::newParticleLayer},
        {"PatchLayer", &PatchLayer::newPatchLayer},
        {"BoneLayer", &BoneLayer::newBoneLayer},
        {"NoteLayer", &NoteLayer::newNoteLayer},
    };
}

// A function-local static: made once under the language's own guard, which
// makes concurrent first callers wait, and destroyed at exit.
ZavoLayerFactory& ZavoLayerFactory::sharedFactory()
{
    static ZavoLayerFactory factory;
    return factory;
}

// Registration happens while one thread sets the program up; look-ups only read.
void ZavoLayerFactory::registerObject(const char* name, Creator creator)
{
    // May move the entries to new storage, which would break a createObject loop running at the
    // same moment.
    sharedFactory().fEntries.push_back({name, creator});
}

ZavoLayer* ZavoLayerFactory::createObject(const char* name)
{
    const char* wanted = name ? name : "";
    for (const Entry& entry : sharedFactory().fEntries)
        if (std::strcmp(entry.name, wanted) == 0)
            return entry.creator();
    // Loaded once into a local, so a concurrent setReporter(nullptr) cannot turn the pointer null
    // between the test and the call.
    if (const Reporter reporter = gReporter.load())
        reporter(wanted);
    else
        std::fprintf(stderr, "Unknown layer type \"%s\"\n", wanted);
    return nullptr;
}

ZavoLayerFactory::Reporter ZavoLayerFactory::setReporter(Reporter reporter)
{
    return gReporter.exchange(reporter);
}
