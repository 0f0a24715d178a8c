// The text layer in the interchange exports: SVG through the inner vector
// layer's shapes; HTML5 as a picture of the text placed in the media folder.
#include "textlayer.h"

#include "channeltextio.h"
#include "imagelayer.h"
#include "meshlayer.h"
#include "pf_alert.h"
#include "pf_imageio.h"
#include "pf_iostream.h"
#include "zavodoc.h"
#include "zavoexporttype.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kMediaFolder = "/Layers/TextLayer/Images=images";  // localised
constexpr int kPictureMinSize = 32;
constexpr int kPictureMaxSize = 1024;
constexpr double kSmallCopyPixels = 65536.0;
constexpr const char* kSeparator = ",\\\n";

int Nearest(double v)
{
    return v > 0.0 ? static_cast<int>(v + 0.5) : -static_cast<int>(0.5 - v);
}

}  // namespace

void TextLayer::Export(PF_IoStream* stream, int type, PF_Message& message)
{
    if (type == ET_SVG) {
        UpdateMesh();  // the mesh is empty after the text changed
        fMeshLayer->Export(stream, ET_SVG, message);
    } else if (type == ET_HTML5 && Doc()) {
        ExportHTML5(stream, message);
    } else if (type == ET_FBX) {
        UpdateMesh();  // the picture is sized by the mesh's bounds
        ExportFBXAsTexturedMesh(message);
    }
}

void TextLayer::ExportHTML5(PF_IoStream* stream, PF_Message& message)
{
    const int frame = Doc()->CurrentFrame();
    UpdateMesh();
    if (!HasCachedImage())
        CacheLayerImage(frame, kPictureMinSize, kPictureMaxSize, true);
    const int id = message.GetInt("textID") + 1;
    message.Set("textID", id);
    const PF_String file = PF_String::StringWithFormat("text%d.png", id);
    PF_String placed = file;
    if (HasCachedImage() && stream->IsDiskFile())
        placed = PlaceHTML5Picture(message, file, frame);
    if (!message.GetBool("preview"))
        fCachedImagePath = PF_Path();

    PF_Path source(PF_AlertString(kMediaFolder));
    source.Append(placed.Buffer());
    ChannelTextIo::WriteText(stream, "{\"_pfType_\":");
    stream->WriteJSQuoteString("ImageLayer");
    ChannelTextIo::WriteText(stream, kSeparator);
    ExportGenerics(stream, ET_HTML5, message);
    ChannelTextIo::WriteText(stream, "\"imgSrc\":");
    stream->WriteJSQuoteString(source.URLEncode().Buffer());
    ChannelTextIo::WriteText(stream, kSeparator);
    ChannelTextIo::WriteText(stream, "\"width\":");
    stream->WriteFloat(fCachedImageWidth);
    ChannelTextIo::WriteText(stream, kSeparator);
    ChannelTextIo::WriteText(stream, "\"height\":");
    stream->WriteFloat(fCachedImageHeight);
    ChannelTextIo::WriteText(stream, "}");
}

// The picture in the media folder: the file of an earlier preview when it is
// still there, else a new file under a free name, with a small copy of a
// large picture beside it. Returns the file's name. A picture that could not be
// written is noted in the export's message, whose alert names it.
PF_String TextLayer::PlaceHTML5Picture(PF_Message& message, const PF_String& file, int frame)
{
    if (!fCachedImagePath.IsEmpty() && fCachedImagePath.FileExists())
        return fCachedImagePath.Name();
    PF_Path folder(message.GetString("htmlFolderPath").Buffer());
    folder.Append(PF_AlertString(kMediaFolder));
    if (!folder.CreateDir(false, true)) {
        ImageLayer::NotePictureFailure(message, Name(), folder.Buffer());
        return file;
    }
    PF_Path target = folder;
    target.Append(file.Buffer());
    target = target.RenameOnConflict("_");
    if (target.IsEmpty() || PF_ImageIo::SaveImage(target.Buffer(), &fCachedImage) != 0) {
        ImageLayer::NotePictureFailure(message, Name(), target.IsEmpty() ? folder.Buffer() : target.Buffer());
        return file;
    }
    fCachedImagePath = target;
    const double w = fCachedImage.fWidth, h = fCachedImage.fHeight;
    if (w * h > kSmallCopyPixels) {
        const PF_Path small(PF_String::StringWithFormat("%s_small.%s", target.LeftToLast('.').Buffer(),
                                                        target.Extension().Buffer())
                                .Buffer());
        if (!small.FileExists()) {
            const double k = std::sqrt(kSmallCopyPixels / (w * h));
            const int side = std::max({Nearest(w * k), Nearest(h * k), 1});
            CacheLayerImage(frame, side, side, true);
            if (HasCachedImage())
                (void)PF_ImageIo::SaveImage(small.Buffer(), &fCachedImage);
            CacheLayerImage(frame, kPictureMinSize, kPictureMaxSize, true);
        }
    }
    return target.Name();
}
