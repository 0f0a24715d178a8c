// Text fields and dialogs beside the toolkit's own, on the offscreen platform:
// a key typed into a number field edited in place and into a text field edited
// natively until its pixels are painted, beside a plain QLineEdit given the same
// key events; opening a modal dialog of 30 labelled fields up to its first
// paint, beside a QDialog with a QFormLayout of 30 QLineEdits; and cutting a
// 2,000-character label to 200 pixels, beside QFontMetrics::elidedText with the
// same font; and laying out 40,000 comma-separated words (240 KB without a
// space) in a multi-line field 300 pixels wide, beside QFontMetrics measuring
// the same text once.
#include "benchinterfacefonts.h"
#include "benchratio.h"

#include "pf_app.h"
#include "pf_dialog.h"
#include "pf_font.h"
#include "pf_layer.h"
#include "pf_layoutview.h"
#include "pf_modalanswers.h"
#include "pf_nativetextfield_qt.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kFieldCount = 30;
constexpr int kLabelLength = 2000;
constexpr int kCutWidth = 200;
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A key pressed and released in `widget`, as the toolkit delivers it.
void Type(QWidget* widget, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// One digit typed and taken back again, each painted before the next key.
void TypeAndPaint(QWidget* target, QWidget* painted)
{
    Type(target, Qt::Key_5, QStringLiteral("5"));
    painted->repaint();
    Type(target, Qt::Key_Backspace, QString());
    painted->repaint();
}

// A window of one field, focused; number fields are edited in place, text
// fields natively.
struct FieldWindow {
    explicit FieldWindow(unsigned int type) : fWindow("field", PF_Rect(0, 0, 299, 59), false, 0, nullptr)
    {
        fLayer = new PF_Layer;
        fLayer->SetShape(300, 60);
        fField = new PF_TextControl(200, "12", 1, type, FOLLOW_LEFT | FOLLOW_TOP);
        fLayer->AddChild(fField);
        fField->MoveTo(20, 20);
        fWindow.AddLayer(fLayer);
        fWindow.Show();
        QApplication::processEvents();
        fField->InitBackground();
        // A click focuses the field, everything selected; End puts the caret after the text.
        const PF_Point inField(30, 25);
        fWindow.OnMouseDown(inField, 1, 0, nullptr);
        fWindow.OnMouseUp(inField, 1, 0, nullptr);
        Type(KeyTarget(), Qt::Key_End, QString());
        QApplication::processEvents();
    }
    QWidget* Content() const { return static_cast<QWidget*>(fWindow.fSystemWindow); }
    // Whether a typed key reaches the field: "12" becomes "125" and back.
    bool TakesKeys()
    {
        Type(KeyTarget(), Qt::Key_5, QStringLiteral("5"));
        const bool typed = std::string(fField->Value()) == "125";
        Type(KeyTarget(), Qt::Key_Backspace, QString());
        return typed && std::string(fField->Value()) == "12";
    }
    // Where the toolkit sends keys: the native editor while there is one.
    QWidget* KeyTarget() const
    {
        return fField->NativeField() ? static_cast<QWidget*>(fField->NativeField()->Widget()) : Content();
    }
    PF_Wnd fWindow;
    PF_Layer* fLayer;
    PF_TextControl* fField;
};

struct PlainLineEdit {
    PlainLineEdit()
    {
        fWindow.resize(300, 60);
        fEdit = new QLineEdit("12", &fWindow);
        fEdit->setGeometry(20, 20, 200, 20);
        fWindow.show();
        fEdit->setFocus();
        fEdit->end(false);
        QApplication::processEvents();
    }
    QWidget fWindow;
    QLineEdit* fEdit;
};

// Made on first use and taken down by main before the application object.
std::unique_ptr<BenchInterfaceFonts> gFonts;
std::unique_ptr<FieldWindow> gNumberField, gTextField;
std::unique_ptr<PlainLineEdit> gLineEdit;
std::unique_ptr<PF_Font> gLabelFont;

void UseInterfaceFonts()
{
    if (!gFonts)
        gFonts = std::make_unique<BenchInterfaceFonts>();
}

void BM_NumberFieldKeyToPixel(benchmark::State& state)
{
    UseInterfaceFonts();
    if (!gNumberField)
        gNumberField = std::make_unique<FieldWindow>(PF_TextControl::FIELD_INT);
    if (!gNumberField->TakesKeys()) {
        state.SkipWithError("the field takes no keys");
        return;
    }
    for (auto _ : state)
        TypeAndPaint(gNumberField->KeyTarget(), gNumberField->Content());
}
BENCHMARK(BM_NumberFieldKeyToPixel)->Unit(benchmark::kMicrosecond);

void BM_TextFieldKeyToPixel(benchmark::State& state)
{
    UseInterfaceFonts();
    if (!gTextField)
        gTextField = std::make_unique<FieldWindow>(PF_TextControl::FIELD_TEXT);
    if (!gTextField->fField->NativeField() || !gTextField->TakesKeys()) {
        state.SkipWithError("no native editor that takes keys");
        return;
    }
    for (auto _ : state)
        TypeAndPaint(gTextField->KeyTarget(), gTextField->Content());
}
BENCHMARK(BM_TextFieldKeyToPixel)->Unit(benchmark::kMicrosecond);

void BM_QLineEditKeyToPixel(benchmark::State& state)
{
    if (!gLineEdit)
        gLineEdit = std::make_unique<PlainLineEdit>();
    for (auto _ : state)
        TypeAndPaint(gLineEdit->fEdit, &gLineEdit->fWindow);
}
BENCHMARK(BM_QLineEditKeyToPixel)->Unit(benchmark::kMicrosecond);

// 30 rows of a label and a text field above OK and Cancel.
class FieldsDialog : public PF_Dialog {
public:
    FieldsDialog() : PF_Dialog("Fields", nullptr)
    {
        auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), FOLLOW_LEFT | FOLLOW_TOP);
        AddChild(column);
        for (int i = 0; i < kFieldCount; ++i) {
            column->PushH(ALIGN_LEFT, 8);
            const std::string label = "Field " + std::to_string(i + 1);
            column->AddChild(new PF_StaticText(label.c_str(), TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP));
            column->AddChild(new PF_TextControl(160, "value", 100 + i, PF_TextControl::FIELD_TEXT,
                                                FOLLOW_LEFT | FOLLOW_TOP));
            column->Pop();
        }
        AddStandardOKAndCancelButtons(column);
    }
};

// Each run paints the dialog's window once and dismisses it.
void PaintAndEnd(PF_ModalRun& run)
{
    static_cast<QWidget*>(run.fPanel)->repaint();
    run.fEnd(0);
}

void BM_DialogOpen(benchmark::State& state)
{
    UseInterfaceFonts();
    PF_ModalAnswers::Activate([&state](const std::string& text) { state.SkipWithError(text.c_str()); });
    for (auto _ : state) {
        PF_ModalAnswers::Push(PF_ModalAnswer::Callback("dialog", PaintAndEnd));
        benchmark::DoNotOptimize((new FieldsDialog)->DoModal());  // the dialog's window deletes it
    }
    PF_ModalAnswers::Activate(nullptr);
    QApplication::processEvents();
}
BENCHMARK(BM_DialogOpen)->Unit(benchmark::kMillisecond);

void BM_QDialogOpen(benchmark::State& state)
{
    for (auto _ : state) {
        QDialog dialog;
        auto* form = new QFormLayout(&dialog);
        for (int i = 0; i < kFieldCount; ++i)
            form->addRow(QStringLiteral("Field %1").arg(i + 1), new QLineEdit(QStringLiteral("value")));
        QTimer::singleShot(0, &dialog, [&dialog] {
            dialog.repaint();
            dialog.accept();
        });
        benchmark::DoNotOptimize(dialog.exec());
    }
    QApplication::processEvents();
}
BENCHMARK(BM_QDialogOpen)->Unit(benchmark::kMillisecond);

std::string LongLabel()
{
    std::string text;
    for (int i = 0; static_cast<int>(text.size()) < kLabelLength; ++i)
        text += "frame " + std::to_string(i) + " ";
    text.resize(kLabelLength);
    return text;
}

PF_Font* LabelFont()
{
    if (!gLabelFont && PF_Font::InitFreeType())
        gLabelFont.reset(PF_Font::GetFreeTypeFontFile(kDejaVuSans));
    return gLabelFont.get();
}

void BM_LabelCut(benchmark::State& state)
{
    UseInterfaceFonts();
    PF_Font* font = LabelFont();
    if (!font) {
        state.SkipWithError("DejaVu Sans is missing");
        return;
    }
    const std::string text = LongLabel();
    PF_TextControlConfig config;
    config.fText = text.c_str();
    config.fFont = font;
    config.fEditable = false;
    config.fTruncation = 3;
    PF_TextControl label(config, FOLLOW_LEFT | FOLLOW_TOP);
    const PF_Rect inner = label.InnerRect();
    label.SetShape(kCutWidth + label.Width() - (inner.right - inner.left + 1), label.Height());
    for (auto _ : state) {
        label.UpdateTextTruncation();
        benchmark::DoNotOptimize(label.DisplayText().Length());
    }
}
BENCHMARK(BM_LabelCut)->Unit(benchmark::kMicrosecond);

void BM_QElidedText(benchmark::State& state)
{
    const QString text = QString::fromStdString(LongLabel());
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    for (auto _ : state)
        benchmark::DoNotOptimize(metrics.elidedText(text, Qt::ElideRight, kCutWidth).size());
}
BENCHMARK(BM_QElidedText)->Unit(benchmark::kMicrosecond);

constexpr int kLayoutWidth = 300;

std::string CommaSeparatedWords()
{
    std::string text;
    for (int i = 0; i < 40000; ++i)
        text += "word" + std::to_string(i % 10) + ",";
    return text;
}

void BM_MultiLineLayout(benchmark::State& state)
{
    UseInterfaceFonts();
    const std::string text = CommaSeparatedWords();
    PF_TextControlConfig config;
    config.fFieldType = PF_TextControl::FIELD_MULTILINE;
    config.fWidth = kLayoutWidth;
    config.fText = text.c_str();
    PF_TextControl field(config, FOLLOW_LEFT | FOLLOW_TOP);
    field.SetNoNativeEditing(true);
    const PF_Rect inner = field.InnerRect();
    field.SetShape(kLayoutWidth + field.Width() - (inner.right - inner.left + 1), 400);
    for (auto _ : state)
        benchmark::DoNotOptimize(field.LayOutLines().size());
}
BENCHMARK(BM_MultiLineLayout)->Unit(benchmark::kMillisecond);

// The least any layout does: the width of every character once. (QTextLayout
// itself breaks a text without a space in time growing with its square.)
void BM_QFontMetricsWholeWidth(benchmark::State& state)
{
    const QString text = QString::fromStdString(CommaSeparatedWords());
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    for (auto _ : state)
        benchmark::DoNotOptimize(metrics.horizontalAdvance(text));
}
BENCHMARK(BM_QFontMetricsWholeWidth)->Unit(benchmark::kMillisecond);

void TakeDown()
{
    gNumberField.reset();
    gTextField.reset();
    gLineEdit.reset();
    gFonts.reset();
    gLabelFont.reset();
    PF_Font::ShutdownFreeType();
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("key to pixel, number field in place", "BM_NumberFieldKeyToPixel", "BM_QLineEditKeyToPixel",
                        1.5);
    reporter.PrintRatio("key to pixel, text field natively", "BM_TextFieldKeyToPixel", "BM_QLineEditKeyToPixel", 1.5);
    reporter.PrintRatio("modal dialog of 30 fields, build to first paint", "BM_DialogOpen", "BM_QDialogOpen", 1.5);
    reporter.PrintRatio("2,000 characters cut to 200 pixels", "BM_LabelCut", "BM_QElidedText", 1.5);
    reporter.PrintSeconds("label cut", "BM_LabelCut", 0.001);
    reporter.PrintRatio("240 KB without a space laid out in a multi-line field", "BM_MultiLineLayout",
                        "BM_QFontMetricsWholeWidth", 4.0);
    std::fflush(stdout);
    TakeDown();
    benchmark::Shutdown();
    return 0;
}
