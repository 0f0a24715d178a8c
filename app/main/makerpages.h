#pragma once

// The maker's web pages, one for each kind word ("tutorials", "forum",
// "support", "gallery", "free_content", "buy_content", "scripts",
// "scripting_docs"), opened in the default browser through the product's
// redirect page.
class MakerPages {
public:
    // The page of the kind, with the detail when not null.
    static bool Open(const char* kind, const char* detail);
};
