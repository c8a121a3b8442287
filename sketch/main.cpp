#include "About.h"
#include "Application.h"
#include "Unit1.h"

int main(int argc, char** argv)
{
    sketch::Application app(argc, argv);
    TForm1 form;
    AboutBox = new TAboutBox;
    form.show();
    const int code = app.exec();
    delete AboutBox;
    AboutBox = nullptr;
    return code;
}
