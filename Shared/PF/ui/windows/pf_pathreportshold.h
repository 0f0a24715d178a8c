#pragma once

// Holds the shared path notifier's reports from its making until it goes:
// work that writes files of its own (a render, an export) keeps one while it
// runs. Holds nest, so overlapping work releases them when the last ends.
class PF_PathReportsHold {
public:
    PF_PathReportsHold();
    ~PF_PathReportsHold();
    PF_PathReportsHold(const PF_PathReportsHold&) = delete;
    PF_PathReportsHold& operator=(const PF_PathReportsHold&) = delete;
};
