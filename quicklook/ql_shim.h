#pragma once
// The types a file browser's preview host and its generator plug-ins share, as
// plain C structs and functions of our own. The host fills a request with a
// callback; the plug-in answers through it. Everything here has C layout so a
// host built apart from the plug-in can load it with dlopen.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QLS_EXPORT __attribute__((visibility("default")))

typedef int32_t QLS_Status;   // 0: no error
typedef int32_t QLS_Result;   // 0: success
typedef uint32_t QLS_Count;   // reference counts

enum {
    QLS_NoError = 0,
    QLS_NoInterface = (int32_t)0x80000004,  // the queried interface is not offered
};

// A 128-bit identifier as 16 bytes, most significant first.
typedef struct QLS_UUIDBytes {
    uint8_t byte[16];
} QLS_UUIDBytes;

// A document named by its path in the file system.
typedef struct QLS_URL {
    const char* path;
} QLS_URL;

// The host's side of a thumbnail request: the plug-in hands over encoded image
// bytes, which the host copies before the call returns.
typedef struct QLS_ThumbnailRequest {
    void* host;
    void (*setImageWithData)(void* host, const void* bytes, size_t length, const char* typeHint);
} QLS_ThumbnailRequest;

// The host's side of a preview request: a data representation of a content type.
typedef struct QLS_PreviewRequest {
    void* host;
    void (*setDataRepresentation)(void* host, const void* bytes, size_t length, const char* contentType,
                                  const char* typeHint);
} QLS_PreviewRequest;

// The generator interface: eight pointer slots in this order. Every call takes
// the instance, whose first word points to the table.
typedef struct QLS_GeneratorInterface {
    void* reserved;
    QLS_Result (*QueryInterface)(void* instance, QLS_UUIDBytes interfaceID, void** result);
    QLS_Count (*AddRef)(void* instance);
    QLS_Count (*Release)(void* instance);
    QLS_Status (*GenerateThumbnailForURL)(void* instance, QLS_ThumbnailRequest* request, const QLS_URL* url,
                                          const char* contentType, const void* options);
    void (*CancelThumbnailGeneration)(void* instance, QLS_ThumbnailRequest* request);
    QLS_Status (*GeneratePreviewForURL)(void* instance, QLS_PreviewRequest* request, const QLS_URL* url,
                                        const char* contentType, const void* options);
    void (*CancelPreviewGeneration)(void* instance, QLS_PreviewRequest* request);
} QLS_GeneratorInterface;

// The entry point a host looks up by name: a new instance (count 1) for the
// generator type, null for any other type.
typedef void* (*QLS_FactoryFunction)(void* allocator, const QLS_UUIDBytes* typeID);

// The published identifiers of the generator type and of its callbacks interface.
#define QLS_GENERATOR_TYPE_ID "5E2D9680-5022-40FA-B806-43349622E5B9"
#define QLS_GENERATOR_CALLBACKS_INTERFACE_ID "865AF5E0-6D30-4345-951B-D37105754F2D"

// Content types handed to the host.
#define QLS_TYPE_JPEG "public.jpeg"
#define QLS_TYPE_IMAGE "public.image"

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (hex digits of either case);
// 0 when the text has another form.
int QLS_UUIDBytesFromString(const char* text, QLS_UUIDBytes* bytes);
int QLS_UUIDBytesEqual(const QLS_UUIDBytes* a, const QLS_UUIDBytes* b);

// Bookkeeping of the live instances of each factory, as the plug-in mechanism
// keeps it; safe from several threads.
void QLS_PlugInAddInstanceForFactory(const QLS_UUIDBytes* factoryID);
void QLS_PlugInRemoveInstanceForFactory(const QLS_UUIDBytes* factoryID);
QLS_EXPORT int QLS_PlugInInstanceCountForFactory(const QLS_UUIDBytes* factoryID);

#ifdef __cplusplus
}
#endif
