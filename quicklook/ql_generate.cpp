// The generator callbacks: each request reads its document afresh and answers
// with the JPEG the application stored in it, or leaves the request unanswered
// so the host shows its default icon.
#include "ql_plugin.h"

#include "ql_thumbnaildata.h"

QLS_Status GenerateThumbnailForURL(void*, QLS_ThumbnailRequest* request, const QLS_URL* url, const char*, const void*)
{
    try {
        if (!request || !request->setImageWithData || !url)
            return QLS_NoError;
        const std::string extension = QLPathExtension(url->path);
        QLImageData image;
        if (IsOrvaFormat(extension))
            image = OrvaFormatThumbnailData(url->path);
        else if (IsOrviaFormat(extension) || IsOrviaProjectFormat(extension))
            image = OrviaFormatThumbnailData(url->path);
        if (!image.empty())
            request->setImageWithData(request->host, image.data(), image.size(), QLS_TYPE_JPEG);
    } catch (...) {
        // A failed request ends quietly: the host has its own icon.
    }
    return QLS_NoError;
}

void CancelThumbnailGeneration(void*, QLS_ThumbnailRequest*)
{
}

QLS_Status GeneratePreviewForURL(void*, QLS_PreviewRequest* request, const QLS_URL* url, const char*, const void*)
{
    try {
        if (!request || !request->setDataRepresentation || !url)
            return QLS_NoError;
        const std::string extension = QLPathExtension(url->path);
        QLImageData image;
        if (IsOrvaFormat(extension))
            image = OrvaFormatThumbnailData(url->path);
        else if (IsOrviaFormat(extension))
            image = OrviaFormatThumbnailData(url->path);
        if (!image.empty())
            request->setDataRepresentation(request->host, image.data(), image.size(), QLS_TYPE_IMAGE, QLS_TYPE_JPEG);
    } catch (...) {
        // A failed request ends quietly: the host has its own icon.
    }
    return QLS_NoError;
}

void CancelPreviewGeneration(void*, QLS_PreviewRequest*)
{
}
