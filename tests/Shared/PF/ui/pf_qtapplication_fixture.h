#pragma once
// A widget application on the offscreen platform for one test, in a scratch
// home, with the toolkit's own (not the desktop's) file dialogs.
#include "pf_ui_fixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <functional>
#include <memory>

class PF_QtApplicationTest : public PF_UiFolderTest {
protected:
    void SetUp() override
    {
        PF_UiFolderTest::SetUp();
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        fApplication = std::make_unique<QApplication>(fArgc, fArgv);
    }

    void TearDown() override
    {
        fApplication.reset();
        PF_UiFolderTest::TearDown();
    }

    // Hands the next file panel to `answer` once it shows; the answer accepts or
    // rejects it. The application owns the poll, so a panel that never shows
    // leaves no timer behind for the next test.
    static void AnswerNextPanel(std::function<void(QFileDialog*)> answer)
    {
        auto* poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, [poll, answer] {
            auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!panel || !panel->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            answer(panel);
        });
        poll->start(1);
    }

    int fArgc = 1;
    char fName[16] = "pf_ui_tests";
    char* fArgv[2] = {fName, nullptr};
    std::unique_ptr<QApplication> fApplication;
};
