#pragma once
// The document's FBX export and the helpers every FBX export of documents and layers shares.
#include <string>

class PF_Error;
class PF_IoStream;
class PF_Message;
class ZavoDoc;
namespace zfbx {
class FbxAnimCurve;
}

// Marks an FBX object as written by Zavo: a user-defined boolean property "JQZ_FBX", true.
void TagFbxObjectAsOrviaStudio(void* object);

// One safe file-name component made from a layer name: path separators and control
// characters become "_", no leading dot, at most 100 bytes (cut on a character boundary),
// never empty.
std::string FbxSafeImageName(const std::string& layerName);

// A pointer the export keeps in its options as decimal text; null when absent.
void* FbxOptionPointer(const PF_Message& options, const char* key);
// "FBX_GlobalScale", 1 when absent.
float FbxOptionScale(const PF_Message& options);

// One curve key by a channel key's interpolation mode: linear stays linear, step becomes
// a constant key, every other mode a cubic key with clamped tangents.
void FbxAddChannelKey(zfbx::FbxAnimCurve* curve, double seconds, double value, int interpMode);
// A constant key with the standard constant mode.
void FbxAddConstantKey(zfbx::FbxAnimCurve* curve, double seconds, double value);

// The camera's field of view in degrees for a zoom: (pi/3) / zoom, kept within 0.25 and
// 160 degrees.
float FbxFieldOfViewDegrees(float zoom);

// Export type 6: builds the FBX scene of the document (information, the "Mainline" stack
// and one per action of the last top-level layer, the camera and its curves), lets every
// visible top-level layer add its nodes and writes the file at the options' "path".
// FBX preview mode is off on the calling thread meanwhile; other threads keep seeing the
// user's setting. True when the file was written; false with the reason when asked (the
// caller owns the error), and then an existing file at the path is left as it was.
// Without "path" the scene is built and nothing is written (false, no error).
bool ExportDocumentFBX(ZavoDoc& doc, PF_IoStream* stream, PF_Message* options, PF_Error** error = nullptr);
