// QUORVEX_system: the splash screen, then the main window, the About box and the
// Options dialog; the splash stays until its 5-second timer has fired.
#include "window/About.h"
#include "window/Main.h"
#include "window/Options.h"
#include "window/Unit2.h"

#include "widgets/errorhandler.h"

int main(int argc, char** argv)
{
    ui::ErrorHandlingApplication app(argc, argv);
    QApplication::setApplicationName("QUORVEX_system");

    auto* splash = new TForm2;
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    auto* mainWindow = new TForm1;
    new TAboutBox(mainWindow);  // the window's About box
    new TForm4(mainWindow);  // the window's Options dialog from now on

    splash->waitUntilDone();
    splash->hide();
    delete splash;

    mainWindow->show();
    const int code = app.exec();
    delete mainWindow;
    return code;
}
