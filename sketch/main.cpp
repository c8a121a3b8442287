#include "sketch/About.h"
#include "sketch/Unit1.h"
#include "widgets/errorhandler.h"

#include <QIcon>

int main(int argc, char** argv)
{
    ui::ErrorHandlingApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Skorvel"));
    // The icon the desktop's menu shows (a resource of the program).
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/example.quorvex.Skorvel.svg")));
    TForm1 form;
    new TAboutBox(&form);  // the window's About box
    form.setLanguage(sketch::storedLanguage());
    form.show();
    const int code = app.exec();
    return code;
}
