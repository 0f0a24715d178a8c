// Gathering a document's media into one folder, and the bill of materials that
// lists what a document uses.
#include "zavodoc.h"

#include "grouplayer.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "pf_mainthreadhandoff.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_stringlist.h"
#include "zavolayer.h"
#include "zavomessageids.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char* kBuildDate = "20220401";
constexpr const char* kNotGathered =
    "/Application/BOM/TheseItemsAreUsedButNotGathered=These items are used but not gathered:";

// The model has no string tables of its own: a key's text is its default, the part after "=".
std::string Text(const char* key)
{
    const char* equals = std::strchr(key, '=');
    return equals ? equals + 1 : key;
}

std::vector<std::string> Sorted(const PF_StringList& list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list.Count(); ++i)
        items.emplace_back(list[i]);
    std::sort(items.begin(), items.end());
    return items;
}

// The text after the last "." of the file name, in its own letter case.
std::string ExtensionOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return path.substr(dot + 1);
}

// "a.png" with n = 2 gives "a_2.png".
std::string WithSuffix(const std::string& name, int n)
{
    const size_t dot = name.rfind('.');
    const std::string suffix = "_" + std::to_string(n);
    return dot == std::string::npos ? name + suffix : name.substr(0, dot) + suffix + name.substr(dot);
}

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string LongDateAndTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128];
    if (std::strftime(text, sizeof text, "%A, %B %e, %Y %X", &local) == 0)
        return std::string();
    return text;
}

// The files of the media descriptors by extension; the layers of one layered
// image file ("c.psd*Arm*") count as that file.
std::map<std::string, std::set<std::string>> FilesByExtension(const std::vector<PF_Message>& descriptors)
{
    std::map<std::string, std::set<std::string>> files;
    for (const PF_Message& descriptor : descriptors) {
        PF_String node;
        PF_String path;
        if (!descriptor.Get("NodeType", &node) || node != "Leaf" || !descriptor.Get("FilePath", &path) ||
            path.IsEmpty())
            continue;
        std::string file = path.Buffer();
        std::string extension = ExtensionOf(file);
        if (extension.size() >= 3 && extension.back() == '*' && extension.compare(0, 3, "psd") == 0) {
            file.resize(file.size() - extension.size() + 3);
            extension = "psd";
        }
        files[extension].insert(file);
    }
    return files;
}

// The style's three effects that exist: fill, second fill, line.
template <typename Fn>
void ForEachEffect(M_Style& style, Fn fn)
{
    for (M_ShapeStyle* effect : {style.fFillStyle, style.fFillStyle2, style.fLineStyle})
        if (effect)
            fn(effect);
}

PF_Message StyleBranch(const char* node, const PF_String& name)
{
    PF_Message message;
    message.Set("NodeType", node);
    message.Set("BranchName", name.Buffer());
    return message;
}

class Report {
public:
    void Line(const std::string& text) { fText += text + "\n"; }
    // A listed section, set apart by a blank line from a listed section before it.
    void Section(const std::string& heading, const std::string& rule)
    {
        SeparateFromPrevious();
        fSectionWritten = true;
        Line(heading);
        Line(rule);
    }
    void SeparateFromPrevious()
    {
        if (fSectionWritten)
            fText += "\n\n";
    }
    void Items(const std::vector<std::string>& items)
    {
        for (const std::string& item : items)
            Line(item);
    }
    std::string fText;

private:
    bool fSectionWritten = false;  // brushes, fonts, layer scripts or switch data
};

}  // namespace

bool ZavoDoc::GatherMediaFiles(const char* folder, const std::vector<PF_String>* keepFolders, bool renameOnConflict)
{
    std::vector<PF_Path> keep;
    if (keepFolders)
        for (const PF_String& kept : *keepFolders)
            if (!kept.IsEmpty())
                keep.emplace_back((kept + "/").Buffer());
    fUngatheredFiles.clear();
    bool copied = true;
    for (int i = 0; i < CountLayers(); ++i)
        copied &= fRoot->Layer(i)->GatherMediaFiles(folder, keep, renameOnConflict);
    // The styles' effects always take names of their own, whatever the layers were asked.
    for (const auto& style : fStyles)
        ForEachEffect(*style,
                      [&](M_ShapeStyle* effect) { copied &= effect->GatherMediaFiles(this, folder, keep, true); });
    fGatheredFiles.clear();
    return copied;
}

void ZavoDoc::NoteUngatheredFile(const char* source)
{
    if (std::find(fUngatheredFiles.begin(), fUngatheredFiles.end(), PF_String(source)) == fUngatheredFiles.end())
        fUngatheredFiles.emplace_back(source);
}

void ZavoDoc::MakeUniqueGatheredName(const char* source, const char* folder, PF_String& name, bool renameOnConflict)
{
    for (const auto& [gathered, given] : fGatheredFiles)
        if (gathered == source) {
            name = given;
            return;
        }
    const PF_String own = PF_Path(source).Name();
    // Without renaming a file already in the folder is replaced, but two different
    // sources of one gather never share a name: the second would replace the first.
    PF_Path target;
    for (int n = 0; n == 0 || GatheredNameTaken(target.Name()); ++n) {
        target = PF_Path(folder);
        target.Append(n == 0 ? own.Buffer() : WithSuffix(own.Buffer(), n).c_str());
        // With every numbered name taken, the last one tried is used.
        const PF_Path free = renameOnConflict ? target.RenameOnConflict("_") : PF_Path();
        if (!free.IsEmpty())
            target = free;
    }
    name = target.Name();
    fGatheredFiles.emplace_back(PF_String(source), name);
}

bool ZavoDoc::GatheredNameTaken(const PF_String& name) const
{
    for (const auto& entry : fGatheredFiles)
        if (entry.second == name)
            return true;
    return false;
}

PF_String ZavoDoc::GetBillOfMaterialsString()
{
    PF_StringList brushes;
    PF_StringList fonts;
    PF_StringList switchData;
    PF_StringList documents;
    std::vector<PF_Message> descriptors;
    for (int i = 0; i < CountLayers(); ++i) {
        ZavoLayer* layer = fRoot->Layer(i);
        layer->GetBrushesUsed(&brushes);
        layer->GetFontsUsed(&fonts);
        layer->GatherMediaFileDescriptors(&descriptors);
        layer->GetSwitchLayerDataFilesUsed(&switchData);
        layer->GetReferencedDocumentsUsed(&documents);
    }
    for (const auto& style : fStyles) {
        descriptors.push_back(StyleBranch("SStart", style->fName));
        ForEachEffect(*style, [&](M_ShapeStyle* effect) { effect->GatherMediaFileDescriptors(this, &descriptors); });
        descriptors.push_back(StyleBranch("SEnd", style->fName));
    }
    auto files = FilesByExtension(descriptors);

    Report report;
    report.Line(Text("/Application/BOM/BillOfMaterials=Bill of Materials"));
    report.Line("");
    report.Line(Text("/Application/BOM/Project:=Project:") + " " + fPath.Name().Buffer());
    report.Line("");
    const std::string producer = std::string("Zavo ") + ZAVO_VERSION_STRING + " (" + kBuildDate + ")";
    std::string generated = Text("/Application/BOM/ReportGeneratedByOn=Report generated by %s on %s.");
    generated.replace(generated.find("%s"), 2, producer);
    generated.replace(generated.find("%s"), 2, LongDateAndTime());
    report.Line(generated);
    report.Line("");

    if (brushes.Count() > 0) {
        report.Section(Text("/Application/BOM/Brushes=Brushes"), "-------");
        report.Line(Text(kNotGathered));
        report.Items(Sorted(brushes));
    }
    if (fonts.Count() > 0) {
        report.Section(Text("/Application/BOM/Fonts=Fonts"), "-----");
        report.Line(Text(kNotGathered));
        report.Items(Sorted(fonts));
    }
    if (auto scripts = files.find("lua"); scripts != files.end()) {
        report.Section(Text("/Application/BOM/LayerScripts=Layer Scripts"), "-------------");
        report.Items({scripts->second.begin(), scripts->second.end()});
        files.erase(scripts);
    }
    if (switchData.Count() > 0) {
        report.Section(Text("/Application/BOM/SwitchLayerDataFiles=Switch Layer Data Files"), "-----");
        report.Items(Sorted(switchData));
    }
    if (!files.empty()) {
        report.SeparateFromPrevious();
        for (const auto& [extension, paths] : files) {
            report.Line(Upper(extension));
            report.Line(std::string(extension.size(), '-'));
            report.Items({paths.begin(), paths.end()});
            report.Line("");
            report.Line("");
        }
    }
    if (documents.Count() > 0) {
        report.Section(Text("/Application/BOM/ReferencedDocuments=Referenced Documents"), "-----");
        report.Line(Text(kNotGathered));
        report.Items(Sorted(documents));
    }
    return PF_String(report.fText.c_str());
}

void ZavoDoc::MediaPathChanged(const char* originalPath, const char* newPath)
{
    // Other threads change copies, or layers not yet in an open document, which
    // no window watches; a post from there would wait for the main thread, which
    // may be waiting for them (a render being stopped).
    if (!PF_MainThreadHandoff::IsMainThread())
        return;
    PF_Message message(ZavoMessageId::kMediaPathChanged);
    message.SetPtr("ZavoDoc", this);
    message.Set("OriginalPath", originalPath);
    message.Set("NewPath", newPath);
    PF_NotificationCenter::DefaultCenter()->PostNotification(message);
}

void ZavoDoc::GetAllMediaUsed(PF_StringList* list)
{
    fRoot->GetAllMediaUsed(list);
    for (const ActionExternalRef& reference : fActionRefs)
        list->AddIfUnique(reference.fActionFile.Buffer());
}

void ZavoDoc::ReleaseGPUTextures()
{
    for (int i = 0; i < fRoot->CountLayers(); ++i)
        fRoot->Layer(i)->ReleaseGPUTextures();
    for (const auto& style : fStyles)
        style->ReleaseTexture();
}

bool ZavoDoc::UpdateExternalDependencies(bool full)
{
    bool changed = false;
    for (int i = 0; i < fRoot->CountLayers(); ++i)
        changed = fRoot->Layer(i)->UpdateExternalDependencies(full) || changed;
    if (full) {
        const std::vector<ActionExternalRef> references = fActionRefs;  // a reload may change the list
        for (const ActionExternalRef& reference : references)
            ActionModifiedAtPath(reference);
    }
    return changed;
}
