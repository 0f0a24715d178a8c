#pragma once

class PF_Message;

// The preferences object scripts get in "LoadPrefs" and "SavePrefs": typed
// values by key in the user preferences, stored as text ("TRUE"/"FALSE",
// "%d", "%f"). Keys are the scripts' own; one key space for all.
class ScriptPrefs {
public:
    explicit ScriptPrefs(PF_Message* prefs) : fPrefs(prefs) {}

    void SetBool(const char* key, bool value);
    bool GetBool(const char* key, bool def) const;
    void SetInt(const char* key, int value);
    int GetInt(const char* key, int def) const;
    void SetFloat(const char* key, float value);
    float GetFloat(const char* key, float def) const;
    // Stores the text without its double quotes; null stores the empty text.
    void SetString(const char* key, const char* value);
    // The stored text, valid until the key changes; `def` without the key.
    const char* GetString(const char* key, const char* def) const;

private:
    PF_Message* fPrefs;
};
