// Reading Object File Format (OFF) files: a header, a counts line, vertex
// lines and face lines. Points are stored turned so that the file's z axis
// points up: (x, z, -y). Faces keep their first four corners.
#include "m_mesh3d.h"

#include "m_mesh3d_text_p.h"

#include <algorithm>
#include <cctype>
#include <string>

using namespace mesh3d_text;

namespace {

bool StartsWithDigit(std::string_view line)
{
    return !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]));
}

bool IsVertexLine(std::string_view line)
{
    return StartsWithDigit(line) || (!line.empty() && (line[0] == '-' || line[0] == '.'));
}

// The next trimmed line that passes `wanted`; false at the end of the text.
template <typename Test>
bool NextLineWhere(std::string_view text, size_t* pos, std::string_view* line, Test wanted)
{
    while (NextLine(text, pos, line)) {
        *line = Trim(*line);
        if (wanted(*line))
            return true;
    }
    return false;
}

// The counts: the first line that begins with a digit, or the keyword line
// when it carries them too ("OFF 8 6 12").
void ReadCounts(std::string_view text, size_t* pos, int* vertices, int* faces)
{
    std::string_view line;
    while (NextLine(text, pos, &line)) {
        line = Trim(line);
        const bool keywordLine = line.size() > 3 && line.substr(0, 3) == "OFF" && IsSpace(line[3]);
        if (keywordLine) {
            std::string_view rest = line.substr(3);
            int v = 0, f = 0;
            if (ParseInt(&rest, &v) && ParseInt(&rest, &f)) {
                *vertices = v;
                *faces = f;
                return;
            }
            continue;
        }
        if (StartsWithDigit(line)) {
            // Numbers the line does not give stay 0.
            ParseInt(&line, vertices) && ParseInt(&line, faces);
            return;
        }
    }
}

}  // namespace

bool M_Mesh3D::ImportOFF(const char* path, const std::atomic<bool>* cancel)
{
    std::string text;
    if (!path || !ReadWholeFile(path, &text))
        return false;
    Empty(false);
    return ReadWithinMemory(*this, [&] {
        size_t pos = 0;
        int vertexCount = 0, faceCount = 0;
        ReadCounts(text, &pos, &vertexCount, &faceCount);
        std::string_view line;
        float xyz[3] = {0.0f, 0.0f, 0.0f};
        while (CountPoints() < vertexCount && !Cancelled(cancel) && NextLineWhere(text, &pos, &line, IsVertexLine)) {
            // Numbers a line fails to give keep the values of the line before.
            for (float& value : xyz)
                if (!ParseFloat(&line, &value))
                    break;
            AddPoint(PF_Vector3(xyz[0], xyz[2], -xyz[1]));
        }
        int facesRead = 0;
        while (facesRead < faceCount && !Cancelled(cancel) && NextLineWhere(text, &pos, &line, StartsWithDigit)) {
            M_Face3D face;
            face.numP = 0;
            int corners = 0;
            if (ParseInt(&line, &corners) && corners >= 1) {
                ++facesRead;
                face.numP = std::min(corners, 4);
                for (int k = 0; k < face.numP; ++k) {
                    int index = -1;
                    if (!ParseInt(&line, &index))
                        break;
                    face.SetPoint(k, index);
                }
                fFaces.push_back(face);
            }
        }
        // Faces of one or two corners and corners that name no point are dropped here.
        DropInvalidFaces();
        RebuildEdgeList();
        RebuildNormals(false);
    });
}
