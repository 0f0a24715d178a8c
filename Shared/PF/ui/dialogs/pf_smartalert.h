#pragma once
#include "pf_string.h"

struct PF_AlertInfo;
class PF_Wnd;
class SmartAlertLayer;
class SmartAlertWnd;
struct PF_image;

enum : int { PF_ALERT_INFO = 0, PF_ALERT_WARNING = 1, PF_ALERT_QUESTION = 2, PF_ALERT_BLANK = 3 };

// What an alert shows: a kind, a title, a message and explanation, up to four
// buttons (button 1 right-most), an optional check box and text field. DoAlert
// runs it modally and answers the chosen button's index, or -1 when it refuses
// (off the main thread, with no message or no first button, or with no
// application that shows windows). The record must live until DoAlert
// returns; it keeps the results (fEnteredText, fCheckBoxValue). Main thread only.
class PF_SmartAlert {
public:
    PF_SmartAlert();
    virtual ~PF_SmartAlert();
    virtual void RestoreDefaults();
    virtual int DoAlert(PF_Wnd* parent);

    // Takes the kind, texts, buttons and check box of the framework's alert
    // record: the detail follows the explanation, and buttons the record does
    // not use keep their defaults.
    void SetFrom(const PF_AlertInfo& info);
    // The check box's final state, when the record has one, back into it.
    void WriteBack(PF_AlertInfo& info) const;

    // The width in pixels of the part of the screen showing `window` that
    // windows may use; 1024 when no screen shows it.
    static int ScreenWidthFor(PF_Wnd* window);
    // The same for its height; 768 when no screen shows it.
    static int ScreenHeightFor(PF_Wnd* window);
    // The widest a text may make an alert on a screen `screenWidth` pixels wide
    // whose button row is `rowWidth` pixels.
    static int MaxWidth(int screenWidth, int rowWidth);
    // Each button's shortcut letter (0 or -1 for none): the first character of its
    // title as a code point, lower case; when two coincide, buttons 2 to 4 lose theirs.
    static void ShortcutLetters(const PF_String* titles[4], int letters[4]);
    // The lower-case form of a typed or title character, in any script.
    static int LowerCaseLetter(int codePoint);
    static int QuickAlert(PF_Wnd* parent, const char* message, int kind, const char* explanation,
                          const char* button1, const char* button2);
    // A picture (not owned) with an OK button; 0 once it is closed, -1 when refused.
    static int DoImageAlert(PF_Wnd* parent, const PF_image* image, bool centerVertically);
    // Asks for a line of text in a field that starts empty; true, with `text`
    // set, when OK was chosen. The flag is not used: the field is one line.
    static bool DoTextEntryAlert(PF_Wnd* parent, const char* message, PF_String& text, bool unused,
                                 const char* title);

    int fAlertType;
    PF_String fTitle;
    PF_String fMessageText;
    PF_String fExplanation;
    PF_String fButton1;
    PF_String fButton2;
    PF_String fButton3;
    PF_String fButton4;
    int fDefaultIndex;  // pressed by Return; negative: none
    int fCancelIndex;   // pressed by Escape; choosing it keeps fEnteredText
    int fAltIndex;      // pressed by Option-Return; negative: none
    PF_String fCheckBoxTitle;
    bool fCheckBoxValue;
    bool fHasTextField;
    bool fMultiLine;
    int fTextFieldWidth;
    PF_String fEnteredText;
    bool fBeep;
    bool fCenterVertically;
    PF_Wnd* fParentWnd = nullptr;  // not owned

private:
    // The first character of a title as a lower-case code point; 0 when it has none.
    static int FirstLetter(const PF_String& title);
    // The parent an alert without one gets: the key window, else the main window.
    static PF_Wnd* DefaultParent(PF_Wnd* parent);
    // The alert's window over fParentWnd; null when no window can be shown.
    SmartAlertWnd* OpenWindow();
    // Runs the layer (taken over by the window) modally.
    int Run(SmartAlertWnd* window, SmartAlertLayer* layer);
};

// Asks for text, on one line or (with `multiLine`) in a 128-pixel field; true,
// with `text` set, when OK was chosen.
bool PF_DoTextEntryAlert(PF_Wnd* parent, const char* message, PF_String& text, bool multiLine);
