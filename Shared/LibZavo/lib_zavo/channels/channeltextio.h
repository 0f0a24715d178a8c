#pragma once

class PF_IoStream;
class PF_String;

// The token reads and writes of the channels' legacy text blocks, over the bytes
// of any stream. Every read skips white space first, so only the order of the
// tokens matters. Numbers are C-locale text whatever the process locale.
class ChannelTextIo {
public:
    ChannelTextIo() = delete;

    // A decimal integer with an optional sign; saturates at the int range.
    static bool ReadInt(PF_IoStream* stream, int* out);
    // A decimal number, integers included.
    static bool ReadFloat(PF_IoStream* stream, float* out);
    // The next run of non-white-space characters; false at the end of the data.
    static bool ReadWord(PF_IoStream* stream, PF_String* out);
    // "true" or "1", "false" or "0".
    static bool ReadBool(PF_IoStream* stream, bool* out);

    // Nothing reaches a read-only stream.
    static void WriteText(PF_IoStream* stream, const char* text);
    static void WriteInt(PF_IoStream* stream, int value);
    // NaN as 0, infinities as 1000000, a value within 1e-6 of an integer as that
    // integer, any other in "%f" form without trailing zeros.
    static void WriteFloat(PF_IoStream* stream, float value);
    // A double-quoted text to sit inside a single-quoted script string, as
    // PF_IoStream::WriteJSQuoteString writes it.
    static void WriteJSQuoteString(PF_IoStream* stream, const char* text);
    // The stream's indentation level in tab characters.
    static void WriteIndent(PF_IoStream* stream);
    static void LevelUp(PF_IoStream* stream);
    static void LevelDown(PF_IoStream* stream);  // never below 0

    // Records "Read error at line N. In code file F, line L." unless the stream
    // already holds an error. Always false, so readers can return it.
    static bool ReadError(PF_IoStream* stream, const char* sourceFile, int sourceLine);
    // Records "Unknown keyword: K at line N" unless the stream already holds an error.
    static bool UnknownKeyword(PF_IoStream* stream, const char* keyword);
    // 1 plus the number of line feeds before the current position.
    static int CurrentLine(PF_IoStream* stream);
};

// The file using it defines kSourceFile, the name its messages print.
#define CHANNEL_READ_ERROR(stream) ChannelTextIo::ReadError((stream), kSourceFile, __LINE__)
