#pragma once

// The maker's web pages, one for each kind word ("tutorials", "forum",
// "support", "gallery", "free_content", "buy_content", "scripts",
// "scripting_docs"), opened in the default browser.
class MakerPages {
public:
    static constexpr const char* kSite = "https://www.zavo.example/";
    // The page of the kind, with the detail after it when not null; false
    // when the desktop refused the address.
    static bool Open(const char* kind, const char* detail);
};
