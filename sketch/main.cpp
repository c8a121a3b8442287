#include "sketch/About.h"
#include "sketch/Unit1.h"
#include "widgets/errorhandler.h"

int main(int argc, char** argv)
{
    ui::ErrorHandlingApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Skorvel"));
    TForm1 form;
    new TAboutBox(&form);  // the window's About box
    form.show();
    const int code = app.exec();
    return code;
}
