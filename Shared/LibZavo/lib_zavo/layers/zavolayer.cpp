/*
 * Makes the layer object for a legacy type number and reads the keywords common to all layers,
 * reporting an unreadable value or an unknown keyword through the stream.
 */
#include "zavolayer.h"

#include "channeltextio.h"
#include "meshlayer.h"
#include "pf_iostream.h"

#include <cstring>

// Read errors name this file as the messages have always printed it.
constexpr const char* kSourceFile = "Shared/LibZavo/lib_zavo/zavolayer.cpp";

ZavoLayer* ZavoLayer::CreateLayer(int type)
{
    constexpr int kFirstOtherKind = 2;
    constexpr int kLastOtherKind = 11;
    // Both ends are included: 2 and 11 give null, while 1, 12 and negative numbers get a
    // MeshLayer.
    if (type >= kFirstOtherKind && type <= kLastOtherKind)
        return nullptr;
    return new MeshLayer();
}

bool ZavoLayer::LoadGeneric(PF_IoStream* stream, const char* keyword)
{
    if (std::strcmp(keyword, "name") == 0)
        return stream->ReadQuoteString(&fName) || CHANNEL_READ_ERROR(stream);
    if (std::strcmp(keyword, "uuid") == 0)
        return stream->ReadQuoteString(&fUUID) || CHANNEL_READ_ERROR(stream);
    return ChannelTextIo::UnknownKeyword(stream, keyword);
}
