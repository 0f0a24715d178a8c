#pragma once

class AudioLayer;
class ImageLayer;

// What a script call that reads a media file makes: about a step for each
// byte of the file, decoded or not, so that a loop of such calls is stopped.
class FileReadCharge {
public:
    // 16 for a path that names no regular file.
    static long long Steps(const char* path);
    // What the file decoded to, known once it is read: a small file can hold a
    // big picture or a long sound. A step for each sample of the layer's sound
    // and, for a picture layer, each pixel of its picture.
    static long long DecodedSteps(const AudioLayer& layer);
    static long long DecodedSteps(ImageLayer& layer);
};
