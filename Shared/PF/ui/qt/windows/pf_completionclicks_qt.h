#pragma once
#include <QObject>

class QAbstractItemView;
class QFileDialog;

// A press outside a file panel's open completion list closes the list and
// still reaches the control under the pointer, so that one click on a button
// of the panel both ends the completion and presses the button.
class PFi_CompletionClicks : public QObject {
public:
    // Watches the completion list of `panel`'s name field, when it has one;
    // the watcher belongs to the panel.
    static void PassThrough(QFileDialog& panel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PFi_CompletionClicks(QAbstractItemView* list, QFileDialog& panel);
    QAbstractItemView* fList;
};
