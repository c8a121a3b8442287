// Start-up: the splash screen first, then the converter window and the About
// box; the splash stays for its time, and then the window takes over.
#include "converter/About.h"
#include "converter/Unit1.h"
#include "converter/Unit2.h"
#include "widgets/errorhandler.h"

#include <QIcon>

int main(int argc, char** argv)
{
    ui::ErrorHandlingApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("\"QUORVEX\" Converter"));
    // The icon the desktop's menu shows (a resource of the program).
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/example.quorvex.Converter.svg")));

    auto* splash = new TForm2;
    splash->show();
    splash->repaint();

    TForm1 form;
    new TAboutBox(&form);  // the window's About box

    // The splash stays on screen for its time; events are still handled so that
    // it is painted whenever it needs to be, but no other window is shown yet.
    splash->waitUntilDone();
    splash->hide();
    delete splash;

    form.show();
    const int code = app.exec();
    return code;
}
