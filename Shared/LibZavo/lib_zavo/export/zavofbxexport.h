#pragma once
// Helpers every FBX export of documents and layers shares.
#include <string>

// Marks an FBX object as written by Zavo: a user-defined boolean property "JQZ_FBX", true.
void TagFbxObjectAsOrviaStudio(void* object);

// One safe file-name component made from a layer name: path separators and control
// characters become "_", no leading dot, at most 100 bytes (cut on a character boundary),
// never empty.
std::string FbxSafeImageName(const std::string& layerName);
