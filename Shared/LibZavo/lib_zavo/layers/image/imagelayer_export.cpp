// The image layer in the interchange exports: the HTML5 object with its
// picture placed once per run in the media folder, and the SVG image element
// with the picture embedded as PNG data. FBX is in imagelayer_fbx.cpp.
#include "imagelayer.h"

#include "channeltextio.h"
#include "meshlayer.h"
#include "pf_arraylist.h"
#include "pf_baseimage.h"
#include "pf_cachedimage.h"
#include "pf_filestream.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_iostream.h"
#include "pf_matrix.h"
#include "pf_path.h"
#include "pf_tempfile.h"
#include "saturatedframe.h"
#include "svgtext.h"
#include "zavodoc.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kMediaFolder = "images";
constexpr double kSmallCopyPixels = 2500000.0;
constexpr int kMaxPreviewWidth = 1280;
constexpr int kMaxPreviewHeight = 720;
constexpr const char* kSeparator = ",\\\n";

int Nearest(double v)
{
    return v > 0.0 ? static_cast<int>(v + 0.5) : -static_cast<int>(0.5 - v);
}

// The picture's file name from the layer's name: bytes from 128 up dropped, no
// way out of the media folder ("a/b" and ".." become one plain name), nothing
// a page's address would cut at or drop (a question mark starts its query,
// line breaks and tabs are taken out), and short enough for the file system
// with its extension and numbered variants.
std::string SafeBaseName(const char* name)
{
    constexpr size_t kMaxBytes = 100;
    std::string base;
    for (const char* c = name ? name : ""; *c && base.size() < kMaxBytes; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 128)
            continue;
        const bool replaced = byte == '/' || byte == '\\' || byte == '?' || byte < 0x20 || byte == 0x7F;
        base += replaced ? '_' : static_cast<char>(byte);
    }
    if (base.empty() || base == "." || base == "..")
        base = "image";
    return base;
}

// A smooth stretch of the picture into a new image of w x h, saved at `path`.
bool SaveStretched(const PF_image& picture, int w, int h, const PF_String& path)
{
    PF_BaseImage copy;
    if (w < 1 || h < 1 || copy.Initialize(w, h, 32) != 0 || !copy.fPixels)
        return false;
    PF_ImageOps::StretchBlit(&picture, &copy, 0, 0, w, h, true);
    return PF_ImageIo::SaveImage(path.Buffer(), &copy) == 0;
}

bool SaveAsIs(const PF_image& picture, const PF_String& path)
{
    PF_BaseImage copy;
    if (copy.Initialize(picture.fWidth, picture.fHeight, 32) != 0 || !copy.fPixels)
        return false;
    PF_ImageOps::Blit(&picture, &copy, 0, 0);
    return PF_ImageIo::SaveImage(path.Buffer(), &copy) == 0;
}

// A point of layer space through M into SVG pixels.
// A transform that is not a number (a NaN key) gives 0, so that the attribute
// stays one that SVG readers take.
PF_Vector2 ToSVG(const PF_Matrix& matrix, float x, float y)
{
    const float* m = matrix.m;
    const float w = m[3] * x + m[7] * y + m[15];
    const float k = w < 1e-6f ? 1000000.0f : 1.0f / w;
    const auto limited = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -1e30f, 1e30f); };
    return PF_Vector2(limited((m[0] * x + m[4] * y + m[12]) * k), limited((m[1] * x + m[5] * y + m[13]) * k));
}

}  // namespace

bool ImageLayer::SupportsExportType(int type)
{
    if (type == ET_SVG)
        return true;
    return (type == ET_HTML5 || type == ET_FBX) && !IsMovieLayer();
}

void ImageLayer::Export(PF_IoStream* stream, int type, PF_Message& message)
{
    if (fEditOnly || !fVisible)
        return;
    LoadImage(32, fDoc);
    const bool frameShown = !fIsMovie || ReadShownMovieFrame();
    // Asked afresh: the warp layer may have left the document since the last evaluation.
    ZavoLayer* distortion = GetDistortionMeshLayer();
    MeshLayer* warp = distortion && distortion->LayerType() == LT_VECTOR ? static_cast<MeshLayer*>(distortion) : nullptr;
    if (warp && fDoc) {
        warp->AddDistortedLayer(this);
        warp->SetCurFrameFromDoc(fDoc);
        warp->ApplyDistortionMesh();
    } else {
        warp = nullptr;
    }
    if (type == ET_HTML5 && fDoc)
        ExportHTML5(stream, message);
    else if (type == ET_SVG && fDoc && frameShown)
        ExportSVG(stream, message);
    else if (type == ET_FBX)
        ExportFBX(message, warp);
    if (warp)
        warp->ApplyDistortionMesh();
}

// The first failure of a run is kept: it is the one the user is told of.
void ImageLayer::NotePictureFailure(PF_Message& message, const PF_String& layerName, const char* file)
{
    if (message.HasKey(kPictureErrorKey))
        return;
    message.Set(kPictureErrorKey, PF_String::StringWithFormat("The picture of the layer \"%s\" could not be written to \"%s\".",
                                                              layerName.Buffer(), file)
                                      .Buffer());
}

// --- HTML5 -----------------------------------------------------------------------------------

void ImageLayer::ExportHTML5(PF_IoStream* stream, PF_Message& message)
{
    const bool preview = message.GetBool("preview");
    if (!preview)
        fExportedImagePath = PF_Path();
    // A running number handed in at the end of the int range stays there.
    const int k = Saturated(static_cast<long long>(message.GetInt("imageID")) + 1);
    message.Set("imageID", k);
    const bool baked = BakesEffects();
    const PF_image* pixels = fImage.get();
    if (baked) {
        const int side = std::max(fImage->fWidth, fImage->fHeight);
        CacheLayerImage(fDoc->CurrentFrame(), side, side, true);
        if (HasCachedImage())
            pixels = &fCachedImage;
    }
    PF_String name = PF_String::StringWithFormat("image%d", k);
    int pw = 0, ph = 0;
    std::vector<ScaledCopyRecord> scaled;
    if (pixels && pixels->fPixels && stream->IsDiskFile())
        PlaceHTML5Picture(*pixels, baked, message, &name, &pw, &ph, &scaled);
    FreeCachedImage();
    if (!preview)
        fExportedImagePath = PF_Path();
    WriteHTML5Object(stream, message, name, baked, pw, ph, scaled);
}

// The picture is exported with the layer's effects rendered into it when a
// still blur, a shadow, shading or an outline is set at frame 0.
bool ImageLayer::BakesEffects()
{
    if (!fImage->fPixels || IsMovieLayer())
        return false;
    const float blur = fBlur.GetValue(0);
    bool stillBlur = blur > 1e-6f;
    for (int i = 0; stillBlur && i < fBlur.CountKeys(); ++i)
        stillBlur = std::fabs(fBlur.GetValueByID(i) - blur) < 1e-6f;
    return stillBlur || fLayerShadow.GetValue(0) || fLayerShading.GetValue(0) || fLayerOutline.GetValue(0);
}

// Places the picture in the media folder, once per run: a source already
// placed by another layer of the run, or the layer's own file of an earlier
// preview, is reused. Only files that were written are named.
void ImageLayer::PlaceHTML5Picture(const PF_image& pixels, bool baked, PF_Message& message, PF_String* name, int* pw,
                                   int* ph, std::vector<ScaledCopyRecord>* scaled)
{
    auto* sources = static_cast<PF_ArrayList*>(message.GetPtr("imageSourceList"));
    auto* destinations = static_cast<PF_ArrayList*>(message.GetPtr("imageDestinationList"));
    const bool lists = !baked && sources && destinations;
    if (lists) {
        for (int i = 0; i < sources->Count() && i < destinations->Count(); ++i) {
            const auto* source = static_cast<const PF_Path*>(sources->ItemAt(i));
            if (source && *source == fImagePath) {
                *name = static_cast<const PF_Path*>(destinations->ItemAt(i))->Name();
                return;
            }
        }
    }
    if (!fExportedImagePath.IsEmpty() && fExportedImagePath.FileExists()) {
        *name = fExportedImagePath.Name();
        return;
    }
    fExportedImagePath = PF_Path();
    PF_Path folder(message.GetString("htmlFolderPath").Buffer());
    folder.Append(kMediaFolder);
    if (!folder.CreateDir(false, true)) {
        NotePictureFailure(message, DisplayName(), folder.Buffer());
        return;
    }
    PF_Path target = folder;
    target.Append((SafeBaseName(DisplayName().Buffer()) + (PF_ImageOps::IsOpaque(&pixels) ? ".jpg" : ".png")).c_str());
    target = target.RenameOnConflict("_");
    if (target.IsEmpty()) {
        NotePictureFailure(message, DisplayName(), folder.Buffer());
        return;
    }
    if (target.FileExists()) {
        *pw = pixels.fWidth;
        *ph = pixels.fHeight;
    } else if (!WriteHTML5Picture(pixels, message, target, pw, ph, scaled)) {
        NotePictureFailure(message, DisplayName(), target.Buffer());
        return;
    }
    *name = target.Name();
    fExportedImagePath = target;
    if (lists) {
        sources->Add(&fImagePath);
        destinations->Add(new PF_Path(target));  // the run's owner frees the destinations
    }
    if (static_cast<double>(*pw) * static_cast<double>(*ph) > kSmallCopyPixels) {
        PF_Path small(PF_String::StringWithFormat("%s_small.%s", target.LeftToLast('.').Buffer(),
                                                  target.Extension().Buffer())
                          .Buffer());
        if (!small.FileExists()) {
            const double f = std::sqrt(kSmallCopyPixels / (static_cast<double>(*pw) * *ph));
            (void)SaveStretched(pixels, std::max(1, Nearest(*pw * f)), std::max(1, Nearest(*ph * f)), small);
        }
    }
}

// Writes the picture, reduced when "scaleImages" asks and it is more than
// three times the (clamped) document's area, then its half, quarter and eighth
// copies. Pictures are only ever made smaller. False when the picture itself
// could not be written.
bool ImageLayer::WriteHTML5Picture(const PF_image& pixels, const PF_Message& message, const PF_Path& target, int* pw,
                                   int* ph, std::vector<ScaledCopyRecord>* scaled)
{
    const int w = pixels.fWidth, h = pixels.fHeight;
    *pw = w;
    *ph = h;
    if (!message.GetBool("scaleImages"))
        return SaveAsIs(pixels, target);
    const double area = static_cast<double>(w) * h;
    const double documentArea =
        static_cast<double>(std::min(fDoc->Width(), kMaxPreviewWidth)) * std::min(fDoc->Height(), kMaxPreviewHeight);
    const double r = area / (documentArea > 0.0 ? documentArea * 3.0 : area);
    const double f = 2.0 / r;
    bool saved = false;
    if (r <= 1.0 || f >= 1.0) {
        saved = SaveAsIs(pixels, target);
    } else {
        // A thin strip keeps a side of one pixel rather than vanishing.
        *pw = std::max(1, Nearest(w * f));
        *ph = std::max(1, Nearest(h * f));
        saved = SaveStretched(pixels, *pw, *ph, target);
    }
    if (!saved)
        return false;
    static constexpr struct {
        int divisor;
        const char* suffix;
    } kCopies[] = {{2, "_half."}, {4, "_quarter."}, {8, "_eighth."}};
    PF_Path base = target.Parent();
    for (const auto& copy : kCopies) {
        if (*pw < 128 * copy.divisor || *ph < 128 * copy.divisor)
            break;
        PF_Path path = base;
        path.Append((std::string(target.BaseName().Buffer()) + copy.suffix + target.Extension().Buffer()).c_str());
        // The name may be another layer's picture of the run ("Sky_half" beside "Sky").
        path = path.RenameOnConflict("_");
        const int cw = *pw / copy.divisor, ch = *ph / copy.divisor;
        if (!path.IsEmpty() && SaveStretched(pixels, cw, ch, path))
            scaled->push_back(ScaledCopyRecord{path.Name(), cw, ch});
    }
    return true;
}

void ImageLayer::WriteHTML5Object(PF_IoStream* stream, PF_Message& message, const PF_String& name, bool baked,
                                  int pw, int ph, const std::vector<ScaledCopyRecord>& scaled)
{
    PF_Path source(kMediaFolder);
    source.Append(name.Buffer());
    ChannelTextIo::WriteText(stream, "{\"_pfType_\":");
    stream->WriteJSQuoteString("ImageLayer");
    ChannelTextIo::WriteText(stream, kSeparator);
    ExportGenerics(stream, ET_HTML5, message);
    ChannelTextIo::WriteText(stream, "\"imgSrc\":");
    stream->WriteJSQuoteString(source.URLEncode().Buffer());
    ChannelTextIo::WriteText(stream, kSeparator);
    stream->JSONWrite("unwrapped", fUnwrapped, true);
    stream->JSONWrite("isVideo", IsMovieLayer(), true);
    ChannelTextIo::WriteText(stream, "\"width\":");
    stream->WriteFloat(baked ? fCachedImageWidth : fWidth);
    ChannelTextIo::WriteText(stream, kSeparator);
    ChannelTextIo::WriteText(stream, "\"height\":");
    stream->WriteFloat(baked ? fCachedImageHeight : fHeight);
    ChannelTextIo::WriteText(stream, kSeparator);
    stream->JSONWrite("pixelWidth", pw, true);
    stream->JSONWrite("pixelHeight", ph, !scaled.empty());
    if (!scaled.empty()) {
        ChannelTextIo::WriteText(stream, "\"scaledImages\":[");
        for (size_t i = 0; i < scaled.size(); ++i) {
            PF_Path copy(kMediaFolder);
            copy.Append(scaled[i].name.Buffer());
            ChannelTextIo::WriteText(stream, i == 0 ? "{\"name\":" : ",{\"name\":");
            stream->WriteJSQuoteString(copy.URLEncode().Buffer());
            ChannelTextIo::WriteText(stream, PF_String::StringWithFormat(",\"width\":%d,\"height\":%d}", scaled[i].width,
                                                          scaled[i].height)
                                  .Buffer());
        }
        ChannelTextIo::WriteText(stream, "]\\\n");
    }
    ChannelTextIo::WriteText(stream, "}");
}

// --- SVG -------------------------------------------------------------------------------------

void ImageLayer::ExportSVG(PF_IoStream* stream, PF_Message& message)
{
    PF_BaseImage copy;
    if (!fImage->fPixels)
        return;
    const PF_Path unique = PF_TempFilename();
    // Without a temporary name the picture would go to ".png" in the working
    // folder, written over and then deleted: a file of the user's.
    if (unique.IsEmpty()) {
        NotePictureFailure(message, DisplayName(), "a temporary file");
        return;
    }
    const PF_Path temporary(PF_String::StringWithFormat("%s.png", unique.Buffer()).Buffer());
    const PixelArea shown = ShownPixels();
    if (copy.Initialize(shown.width, shown.height, 32) != 0 || !copy.fPixels) {
        NotePictureFailure(message, DisplayName(), temporary.Buffer());
        return;
    }
    PF_ImageOps::Blit(fImage.get(), &copy, -shown.left, -shown.top);
    bool written = false;
    if (PF_ImageIo::SaveImage(temporary.Buffer(), &copy) == 0) {
        PF_FileStream file;
        if (file.Open(temporary.Buffer(), "rb") == 0 && file.FileSize() > 10) {
            std::vector<char> bytes(static_cast<size_t>(file.FileSize()));
            written = file.ReadBytes(bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
            if (written)
                WriteSVGElement(stream, PF_String::Base64EncodedStringFromData(bytes.data(),
                                                                                static_cast<int>(bytes.size())),
                                shown);
            file.Close();
        }
    }
    // A picture left out of the drawing is a failure, though the SVG text itself was written.
    if (!written)
        NotePictureFailure(message, DisplayName(), temporary.Buffer());
    (void)temporary.DeleteFile();
}

// The pixels of a movie or sequence are those of its frame at the document's
// frame (a picture loaded afresh holds none yet, a copy of the layer neither).
// False when the render shows no frame there, before the movie's start or past
// its end: the nearest frame is read then, for the exports that take a still.
bool ImageLayer::ReadShownMovieFrame()
{
    const int index = CurMovieFrame();
    const int count = MovieFrameCount();
    const bool timeMoved = (fDoc && fDoc->CurrentFrame() != 0) || TotalTimingOffset() != 0;
    if (count < 1)
        return false;
    const int nearest = std::clamp(index, 0, count - 1);
    if (nearest != fLoadedMovieFrame) {
        fLoadedMovieFrame = nearest;
        ReadMovieFrame(nearest, false);
        fImageChanged = true;
    }
    return index < count && (index >= 0 || !timeMoved);
}

// The pixels of the picture that the crop shows, at least one: the whole
// picture without a crop. A crop reaching past the picture shows only its part
// within it.
ImageLayer::PixelArea ImageLayer::ShownPixels() const
{
    const int w = fImage->fWidth, h = fImage->fHeight;
    if (!fImageCropped)
        return PixelArea{0, 0, w, h};
    const auto first = [](float fraction, int size) {
        return static_cast<int>(std::clamp(std::floor(fraction * static_cast<float>(size)), 0.0f,
                                           static_cast<float>(size - 1)));
    };
    const auto span = [](float fraction, int size, int from) {
        return static_cast<int>(std::clamp(std::ceil(fraction * static_cast<float>(size)),
                                           static_cast<float>(from + 1), static_cast<float>(size))) -
               from;
    };
    const int left = first(fCroppingBounds.fMin.x, w), top = first(fCroppingBounds.fMin.y, h);
    return PixelArea{left, top, span(fCroppingBounds.fMax.x, w, left), span(fCroppingBounds.fMax.y, h, top)};
}

// The element places the shown pixels' box through the layer's full transform,
// with the document's frame 2 units high (y up) mapped onto SVG pixels (y down).
void ImageLayer::WriteSVGElement(PF_IoStream* stream, const PF_String& base64, const PixelArea& shown)
{
    const int frame = fDoc->CurrentFrame();
    const int width = shown.width, height = shown.height;
    // The picture's box in layer space, narrowed to the shown pixels.
    const float halfW = std::abs(fWidth) / 2.0f, halfH = std::abs(fHeight) / 2.0f;
    const float pixelW = 2.0f * halfW / static_cast<float>(fImage->fWidth);
    const float pixelH = 2.0f * halfH / static_cast<float>(fImage->fHeight);
    PF_BBox box;
    box.fMin = PF_Vector3(-halfW + static_cast<float>(shown.left) * pixelW,
                          halfH - static_cast<float>(shown.top + height) * pixelH, 0.0f);
    box.fMax = PF_Vector3(-halfW + static_cast<float>(shown.left + width) * pixelW,
                          halfH - static_cast<float>(shown.top) * pixelH, 0.0f);
    const float dw = static_cast<float>(fDoc->Width()), dh = static_cast<float>(fDoc->Height());
    PF_Matrix m, t, s, full;
    t.Translate(dw / 2.0f, dh / 2.0f, 0.0f);
    s.Scale(dh / 2.0f, dh * -0.5f, 1.0f);
    const int bone = fParentBone;
    if (fParentBone == -3)
        fParentBone = -2;
    GetFullTransform(frame, &full, fDoc);
    fParentBone = bone;
    m.Multiply(t);
    m.Multiply(s);
    m.Multiply(full);
    const PF_Vector2 p1 = ToSVG(m, box.fMin.x, box.fMax.y);
    const PF_Vector2 p2 = ToSVG(m, box.fMax.x, box.fMax.y);
    const PF_Vector2 p3 = ToSVG(m, box.fMax.x, box.fMin.y);
    const float r = std::atan2(p2.y - p1.y, p2.x - p1.x) - std::atan2(-0.0f, box.fMax.x - box.fMin.x);
    const float ex = p3.x - p1.x, ey = p3.y - p1.y, c = std::cos(r), sn = std::sin(r);
    const float sx = (ex * c + ey * sn) / static_cast<float>(width);
    const float sy = (ey * c - ex * sn) / static_cast<float>(height);
    ChannelTextIo::WriteText(stream, PF_String::StringWithFormat("<image transform=\"translate(%f, %f) rotate(%f) scale(%f, %f)\" "
                                                  "width=\"%d\" height=\"%d\"",
                                                  p1.x, p1.y, r * 180.0f / 3.1415927f, sx, sy, width, height)
                          .Buffer());
    ChannelTextIo::WriteText(stream, (SVGText::OpacityAttribute(fAlpha.value) + " xlink:href=\"data:image/png;base64,").c_str());
    ChannelTextIo::WriteText(stream, base64.Buffer());
    ChannelTextIo::WriteText(stream, "\"/>\n");
}
