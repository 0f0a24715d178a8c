/*
 * Reads and writes the system clipboard's plain text through the toolkit; without a clipboard a
 * write is dropped and a read gives an empty string.
 */
#include "pf_textclipboard_qt.h"

#include <QClipboard>
#include <QGuiApplication>

void PFi_SetClipboardText(const char* text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(QString::fromUtf8(text ? text : ""));
    }
}

PF_String PFi_ClipboardText()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? PF_String(clipboard->text().toUtf8().constData()) : PF_String();
}
