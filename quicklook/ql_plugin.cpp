/*
 * Creates, counts and frees the generator instances that a host drives through a function table.
 * The factory accepts one type identifier and returns an instance with count 1; a query for the
 * callbacks interface fills the table's four request slots and adds a reference. The release that
 * brings the count to zero frees the table and the instance. An instance made with a factory
 * identifier is also entered in that factory's bookkeeping and removed from it on destruction.
 */
#include "ql_plugin.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// One per instance, allocated with the C allocator. The table comes first: a
// host reaches every call through the instance's first word.
struct QuickLookGeneratorPluginType {
    QLS_GeneratorInterface* conduitInterface;
    QLS_UUIDBytes factoryID;
    bool hasFactoryID;
    // Hosts call from several threads, so the count changes atomically.
    std::atomic<QLS_Count> refCount;
};

// Copied into each instance's own table. The four null slots at the end are the request callbacks,
// which stay null until the callbacks interface is queried.
const QLS_GeneratorInterface myInterfaceFtbl = {
    nullptr,
    QuickLookGeneratorQueryInterface,
    QuickLookGeneratorPluginAddRef,
    QuickLookGeneratorPluginRelease,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

QuickLookGeneratorPluginType* AsPlugin(void* instance)
{
    return static_cast<QuickLookGeneratorPluginType*>(instance);
}

bool IsID(const QLS_UUIDBytes& bytes, const char* text)
{
    QLS_UUIDBytes expected;
    return QLS_UUIDBytesFromString(text, &expected) && QLS_UUIDBytesEqual(&bytes, &expected);
}

} // namespace

void* AllocQuickLookGeneratorPluginType(const QLS_UUIDBytes* factoryID)
{
    void* memory = std::malloc(sizeof(QuickLookGeneratorPluginType));
    auto* table = static_cast<QLS_GeneratorInterface*>(std::malloc(sizeof(QLS_GeneratorInterface)));
    if (!memory || !table) {
        // Either allocation may be the one that failed; free ignores a null pointer, so both can
        // be passed.
        std::free(memory);
        std::free(table);
        return nullptr;
    }
    *table = myInterfaceFtbl;
    // Placement new starts the lifetime of the atomic count in the malloc memory, which is why
    // deallocation calls the destructor explicitly before free.
    auto* plugin = new (memory) QuickLookGeneratorPluginType {table, {}, factoryID != nullptr, {1}};
    if (factoryID) {
        plugin->factoryID = *factoryID;
        QLS_PlugInAddInstanceForFactory(factoryID);
    }
    return plugin;
}

void DeallocQuickLookGeneratorPluginType(void* instance)
{
    QuickLookGeneratorPluginType* plugin = AsPlugin(instance);
    if (!plugin)
        return;
    // Copied out first, since the identifier is still needed after its memory has been freed.
    const bool hasFactoryID = plugin->hasFactoryID;
    const QLS_UUIDBytes factoryID = plugin->factoryID;
    std::free(plugin->conduitInterface);
    plugin->~QuickLookGeneratorPluginType();
    std::free(plugin);
    if (hasFactoryID)
        QLS_PlugInRemoveInstanceForFactory(&factoryID);
}

void* QuickLookGeneratorPluginFactory(void*, const QLS_UUIDBytes* typeID)
{
    if (!typeID || !IsID(*typeID, QLS_GENERATOR_TYPE_ID))
        return nullptr;
    QLS_UUIDBytes factoryID;
    QLS_UUIDBytesFromString(ZAVO_QUICKLOOK_FACTORY_ID, &factoryID);
    return AllocQuickLookGeneratorPluginType(&factoryID);
}

QLS_Result QuickLookGeneratorQueryInterface(void* instance, QLS_UUIDBytes interfaceID, void** result)
{
    if (!result)
        return QLS_NoInterface;
    QuickLookGeneratorPluginType* plugin = AsPlugin(instance);
    if (!plugin || !IsID(interfaceID, QLS_GENERATOR_CALLBACKS_INTERFACE_ID)) {
        *result = nullptr;
        return QLS_NoInterface;
    }
    QLS_GeneratorInterface* table = plugin->conduitInterface;
    table->GenerateThumbnailForURL = GenerateThumbnailForURL;
    table->CancelThumbnailGeneration = CancelThumbnailGeneration;
    table->GeneratePreviewForURL = GeneratePreviewForURL;
    table->CancelPreviewGeneration = CancelPreviewGeneration;
    table->AddRef(plugin);
    *result = plugin;
    return QLS_NoError;
}

QLS_Count QuickLookGeneratorPluginAddRef(void* instance)
{
    return AsPlugin(instance)->refCount.fetch_add(1) + 1;
}

QLS_Count QuickLookGeneratorPluginRelease(void* instance)
{
    // fetch_sub returns the value before the subtraction, so only the call that takes the count
    // from 1 to 0 sees zero here and frees the instance.
    const QLS_Count remaining = AsPlugin(instance)->refCount.fetch_sub(1) - 1;
    if (remaining == 0)
        DeallocQuickLookGeneratorPluginType(instance);
    return remaining;
}
