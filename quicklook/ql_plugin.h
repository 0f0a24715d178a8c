#pragma once
// The generator plug-in's entry points, with C linkage. A host finds the factory
// by name, makes an instance for the generator type, asks it for the callbacks
// interface and releases it when done; the instance goes with its last reference.
#include "ql_shim.h"

// The plug-in's own factory identifier; the registration data names the factory
// function under the same value.
#define ZAVO_QUICKLOOK_FACTORY_ID "3D6B2F0A-8C41-4E7B-9A25-C0F1E6D84B17"

#ifdef __cplusplus
extern "C" {
#endif

QLS_EXPORT void* QuickLookGeneratorPluginFactory(void* allocator, const QLS_UUIDBytes* typeID);
QLS_EXPORT void* AllocQuickLookGeneratorPluginType(const QLS_UUIDBytes* factoryID);
QLS_EXPORT void DeallocQuickLookGeneratorPluginType(void* instance);
QLS_EXPORT QLS_Result QuickLookGeneratorQueryInterface(void* instance, QLS_UUIDBytes interfaceID, void** result);
QLS_EXPORT QLS_Count QuickLookGeneratorPluginAddRef(void* instance);
QLS_EXPORT QLS_Count QuickLookGeneratorPluginRelease(void* instance);

QLS_EXPORT QLS_Status GenerateThumbnailForURL(void* instance, QLS_ThumbnailRequest* request, const QLS_URL* url,
                                              const char* contentType, const void* options);
QLS_EXPORT void CancelThumbnailGeneration(void* instance, QLS_ThumbnailRequest* request);
QLS_EXPORT QLS_Status GeneratePreviewForURL(void* instance, QLS_PreviewRequest* request, const QLS_URL* url,
                                            const char* contentType, const void* options);
QLS_EXPORT void CancelPreviewGeneration(void* instance, QLS_PreviewRequest* request);

#ifdef __cplusplus
}
#endif
