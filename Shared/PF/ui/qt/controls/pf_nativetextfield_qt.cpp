#include "pf_nativetextfield_qt.h"

#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_keys.h"
#include "pf_keytranslation_qt.h"
#include "pf_textcontrol.h"
#include "pf_tooltip.h"
#include "pf_wnd.h"

#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QColor Colour(rgb_color colour)
{
    return QColor(colour.r, colour.g, colour.b);
}

// The framework's side of an editor: the field it edits and the field's
// window. The field ends its editor, which goes a little later (it may be
// handling the key that ended it), so the editor forgets the field at once.
class FieldLink {
public:
    FieldLink(PF_TextControl& field, PF_Wnd& window) : fField(&field), fWindow(window) {}
    void Forget() { fField = nullptr; }

protected:
    // The framework's keys of an editor: Tab and Shift-Tab move the focus,
    // Return and Enter end a single line (and commit, but for a password,
    // which commits only when its editing ends), Escape goes to the window.
    // Returns true when the key was taken from the editor.
    bool PassToWindow(QEvent* event, bool multiLine, bool password = false)
    {
        if (event->type() != QEvent::KeyPress || !fField)
            return false;
        PF_ToolTip::RemoveCurrent();  // as a key in the window does
        auto* key = static_cast<QKeyEvent*>(event);
        const unsigned int modifiers = PFi_ModifiersFromQt(key->modifiers().toInt());
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            SendToWindow(PF_Key::Tab, modifiers | (key->key() == Qt::Key_Backtab ? 1u : 0u));
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (multiLine)
                return false;  // a line break in the text
            SendToWindow(PF_Key::Return, modifiers);
            if (fField && !password)  // Return may have closed the field's panel
                fField->SendMessageIfTextChanged();
            return true;
        case Qt::Key_Escape:
            SendToWindow(PF_Key::Escape, modifiers);
            return true;
        default:
            return false;
        }
    }

private:
    // As one of the window's own events: a close that the key asks for (a
    // panel closing on Return) waits until the key has been handled. The
    // window may be gone afterwards.
    void SendToWindow(int key, unsigned int modifiers)
    {
        fWindow.BeginEvent();
        fWindow.OnKeyDown(key, modifiers, 0);
        fWindow.EndEvent();
    }

    PF_TextControl* fField;
    PF_Wnd& fWindow;
};

// Interface fonts are drawn from DejaVu Sans; native fonts name their family.
// DejaVu's line spacing is about 1.17 times its pixel size.
QFont TwinOf(const PF_Font* font)
{
    QFont twin(font && font->fType != PF_Font::kBitmapType ? QString::fromUtf8(font->Name().Buffer())
                                                          : QStringLiteral("DejaVu Sans"));
    if (font)
        twin.setPixelSize(std::max(1, static_cast<int>(std::lround(font->LineToLineHeight() / 1.17))));
    return twin;
}

void Style(QWidget* editor, const PFi_NativeTextFieldStyle& style)
{
    QPalette palette = editor->palette();
    if (style.fEditable) {
        palette.setColor(QPalette::Base, Colour(PF_ColorOps::TextBackground));
        palette.setColor(QPalette::Text, Colour(PF_ColorOps::EditableText));
    } else {
        editor->setAutoFillBackground(false);
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, Colour(style.fTextColor));
        editor->setFont(TwinOf(style.fFont));
    }
    palette.setColor(QPalette::Highlight, Colour(PF_ColorOps::TextHighlight));
    palette.setColor(QPalette::HighlightedText, Colour(PF_ColorOps::SelectedText));
    editor->setPalette(palette);
}

// Cut in a read-only editor copies, as the framework's own fields do; in a
// password it does nothing, since the password is never copied and the cut
// would only lose it.
bool IsCutThatKeepsTheText(QEvent* event, bool readOnly, bool password)
{
    return (readOnly || password) && event->type() == QEvent::KeyPress &&
           static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cut);
}

// Ctrl+Z with nothing to undo in the editor belongs to the window, where the
// document's Undo has it, and Ctrl+Shift+Z with nothing to redo, the
// document's Redo; the editor would swallow them.
bool IsUndoOrRedoWithNothingToDo(QEvent* event, bool canUndo, bool canRedo)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Z)
        return false;
    if (key->modifiers() == Qt::ControlModifier)
        return !canUndo;
    return key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) && !canRedo;
}

// Ctrl with a letter is a menu's key; the editor keeps only select all, the
// clipboard keys and undo. The desktop's text bindings of other letters
// (Ctrl+U deletes the whole line, Ctrl+K the rest of it, Ctrl+D a character)
// would edit the text instead of running the menu's command.
bool IsMenuKey(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!(key->modifiers() & Qt::ControlModifier) || key->key() < Qt::Key_A || key->key() > Qt::Key_Z)
        return false;
    switch (key->key()) {
    case Qt::Key_A:
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
    case Qt::Key_Z:
        return false;
    default:
        return true;
    }
}

// A key the window takes instead of the editor: it goes on to the window.
bool LeaveToWindow(QEvent* event)
{
    event->ignore();
    return false;
}

class LineEditor : public QLineEdit, public FieldLink {
public:
    LineEditor(PF_TextControl& field, PF_Wnd& window, QWidget* parent) : QLineEdit(parent), FieldLink(field, window) {}
    bool event(QEvent* event) override
    {
        if (IsCutThatKeepsTheText(event, isReadOnly(), echoMode() == QLineEdit::Password)) {
            copy();  // nothing, of a password
            return true;
        }
        if (IsUndoOrRedoWithNothingToDo(event, isUndoAvailable(), isRedoAvailable()) || IsMenuKey(event))
            return LeaveToWindow(event);
        return PassToWindow(event, false, echoMode() == QLineEdit::Password) || QLineEdit::event(event);
    }
};

class BlockEditor : public QPlainTextEdit, public FieldLink {
public:
    BlockEditor(PF_TextControl& field, PF_Wnd& window, QWidget* parent)
        : QPlainTextEdit(parent), FieldLink(field, window)
    {
    }
    bool event(QEvent* event) override
    {
        if (IsCutThatKeepsTheText(event, isReadOnly(), false)) {
            copy();
            return true;
        }
        const bool editable = !isReadOnly();
        if (IsUndoOrRedoWithNothingToDo(event, editable && document()->isUndoAvailable(),
                                    editable && document()->isRedoAvailable()) ||
            IsMenuKey(event))
            return LeaveToWindow(event);
        if (PassToWindow(event, true))
            return true;
        if (editable && IsShiftReturn(event)) {
            insertPlainText(QStringLiteral("\n"));
            return true;
        }
        return QPlainTextEdit::event(event);
    }

private:
    // Shift+Return breaks the line as Return does: the editor would put in a
    // line separator, which the text keeps as a character of its own.
    static bool IsShiftReturn(QEvent* event)
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
               (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
    }
};

// The text as typed, its paragraphs one a line: the document's plain text
// would also turn no-break spaces into spaces and line separators into line
// feeds, throughout a text of which the user changed one word.
QString TypedText(const QTextDocument& document)
{
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

class QtNativeTextField : public PFi_NativeTextField {
public:
    QtNativeTextField(QLineEdit* line, QPlainTextEdit* block) : fLine(line), fBlock(block) {}
    ~QtNativeTextField() override
    {
        QWidget* editor = fLine ? static_cast<QWidget*>(fLine) : static_cast<QWidget*>(fBlock);
        if (editor) {
            dynamic_cast<FieldLink&>(*editor).Forget();
            // Until it is deleted a hidden editor would still take the window's keys.
            if (QWidget* content = editor->parentWidget(); content && content->focusWidget() == editor)
                content->setFocus(Qt::OtherFocusReason);
            editor->hide();
            editor->deleteLater();  // it may be handling the key that ends it
        }
    }
    PF_String Text() const override
    {
        const QString text = fLine ? fLine->text() : (fBlock ? TypedText(*fBlock->document()) : QString());
        return PF_String(text.toUtf8().constData());
    }
    void SetText(const char* text) override
    {
        const QString value = QString::fromUtf8(text ? text : "");
        if (fLine)
            fLine->setText(value);
        else if (fBlock)
            fBlock->setPlainText(value);
    }
    void SelectAll() override
    {
        if (fLine)
            fLine->selectAll();
        else if (fBlock)
            fBlock->selectAll();
    }
    void Cut() override
    {
        if (fLine && (fLine->isReadOnly() || fLine->echoMode() == QLineEdit::Password))
            fLine->copy();  // nothing, of a password
        else if (fLine)
            fLine->cut();
        else if (fBlock && fBlock->isReadOnly())
            fBlock->copy();
        else if (fBlock)
            fBlock->cut();
    }
    void Copy() override
    {
        if (fLine)
            fLine->copy();
        else if (fBlock)
            fBlock->copy();
    }
    // The line editor's own paste writes into a read-only text as well.
    void Paste() override
    {
        if (fLine && !fLine->isReadOnly())
            fLine->paste();
        else if (fBlock)
            fBlock->paste();
    }
    void MoveCaretToEnd() override
    {
        if (fLine)
            fLine->end(false);
        else if (fBlock)
            fBlock->moveCursor(QTextCursor::End);
    }
    void* Widget() const override { return fLine ? static_cast<QWidget*>(fLine) : static_cast<QWidget*>(fBlock); }

private:
    QPointer<QLineEdit> fLine;
    QPointer<QPlainTextEdit> fBlock;
};

} // namespace

PFi_NativeTextField::~PFi_NativeTextField() = default;

std::unique_ptr<PFi_NativeTextField> PFi_MakeNativeTextField(PF_TextControl& field, PF_Wnd& window, PF_Rect rect,
                                                             const PFi_NativeTextFieldStyle& style)
{
    auto* content = static_cast<QWidget*>(window.fSystemWindow);
    if (!content)
        return nullptr;
    QLineEdit* line = nullptr;
    QPlainTextEdit* block = nullptr;
    QWidget* editor;
    if (style.fMultiLine) {
        block = new BlockEditor(field, window, content);
        block->setReadOnly(!style.fEditable);
        if (!style.fEditable)
            block->setFrameShape(QFrame::NoFrame);
        editor = block;
    } else {
        line = new LineEditor(field, window, content);
        // The toolkit's line editor keeps at most 32767 characters of a text
        // by default and drops the rest, which the commit would then store.
        line->setMaxLength(std::numeric_limits<int>::max());
        if (style.fPassword)
            line->setEchoMode(QLineEdit::Password);
        line->setReadOnly(!style.fEditable);
        line->setFrame(false);
        editor = line;
    }
    Style(editor, style);
    const int height = style.fMultiLine ? rect.bottom - rect.top + 1 : editor->sizeHint().height();
    const int top = style.fMultiLine ? rect.top : rect.top + (rect.bottom - rect.top + 1) / 2 - height / 2;
    editor->setGeometry(rect.left, top, rect.right - rect.left + 1, height);
    auto native = std::make_unique<QtNativeTextField>(line, block);
    native->SetText(field.Value());
    editor->show();
    if (style.fEditable)
        native->SelectAll();
    editor->setFocus(Qt::OtherFocusReason);
    return native;
}
