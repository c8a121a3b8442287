// One program's window through a run and its exit, as the program's main makes
// them (the same application object), with every file dialog answered
// "cancelled" by the hook. Built once per program (QVX_EXIT_ANALYSIS,
// QVX_EXIT_CONVERTER or QVX_EXIT_SKETCH). Prints what widgets_exit checks:
//   dialogs N          file dialogs run
//   qt-settings PATH   where Qt's own per-user settings went
//   qt-settings-written 0|1   whether the dialogs wrote them there
#if defined(QVX_EXIT_ANALYSIS)
#include "window/About.h"
#include "window/Main.h"
#include "window/Options.h"
#elif defined(QVX_EXIT_CONVERTER)
#include "converter/About.h"
#include "converter/Unit1.h"
#elif defined(QVX_EXIT_SKETCH)
#include "sketch/About.h"
#include "sketch/Unit1.h"
#endif
#include "widgets/errorhandler.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::ErrorHandlingApplication app(argc, argv);
    int dialogs = 0;
    ui::fileDialogHook() = [&dialogs](QFileDialog&) -> std::optional<ui::FileChoice> {
        ++dialogs;
        return std::nullopt;
    };
    ui::messageHook() = [](ui::MessageKind, const QString&, const QString& text) {
        std::fprintf(stderr, "message: %s\n", text.toLocal8Bit().constData());
    };
    const QString qtSettings = app.toolkitSettingsPath();
    bool written = false;

#if defined(QVX_EXIT_ANALYSIS)
    QApplication::setApplicationName(QStringLiteral("QUORVEX_system"));
    auto* window = new TForm1;
    new TAboutBox(window);
    new TForm4(window);
    window->show();
    QApplication::processEvents();
    window->OpenActionExecute();
    window->OpenProjectActionExecute();
    window->close();
    QApplication::processEvents();
    delete window;
#elif defined(QVX_EXIT_CONVERTER)
    QApplication::setApplicationName(QStringLiteral("\"QUORVEX\" Converter"));
    {
        TForm1 form;
        new TAboutBox(&form);
        form.show();
        QApplication::processEvents();
        form.OpenActionExecute();
        form.close();
        QApplication::processEvents();
    }
#elif defined(QVX_EXIT_SKETCH)
    QApplication::setApplicationName(QStringLiteral("Skorvel"));
    {
        TForm1 form;
        new TAboutBox(&form);
        form.show();
        QApplication::processEvents();
        form.ToolButton1Click();
        form.close();
        QApplication::processEvents();
    }
#endif
    written = !qtSettings.isEmpty() && QFile::exists(QDir(qtSettings).filePath(QStringLiteral("QtProject.conf")));
    std::printf("dialogs %d\nqt-settings %s\nqt-settings-written %d\n", dialogs,
                qtSettings.toLocal8Bit().constData(), written ? 1 : 0);
    return 0;
}
