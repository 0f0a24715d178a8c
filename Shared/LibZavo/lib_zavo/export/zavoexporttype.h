#pragma once

// The interchange formats a document and its layers export to, as the int that
// ZavoDoc::Export, ZavoLayer::SupportsExportType and ZavoLayer::Export take.
// No format has the value 5.
using ZavoExportType = int;

enum ZavoExportTypeValue : int {
    ET_OBJ = 1,     // OBJ mesh text
    ET_POVRAY = 2,  // POV-Ray scene text
    ET_HTML5 = 3,   // a script that embeds the document as JSON text
    ET_SPINE = 4,   // skeleton JSON
    ET_FBX = 6,     // FBX scene, written by the FBX writer itself
    ET_SVG = 7,     // SVG 1.1
};
