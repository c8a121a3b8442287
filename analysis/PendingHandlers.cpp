// Handlers of commands whose work arrives with the project, picture, print and
// help code. Until then the commands exist with their design state and do
// nothing. Whoever implements one in its own file removes it from here.
#include "Main.h"

void TForm1::OpenProjectActionExecute() {}
void TForm1::SaveProjectActionExecute() {}
void TForm1::SaveProjectasActionExecute() {}
void TForm1::SaveToBitmapActionExecute() {}
void TForm1::PrintActionExecute() {}
void TForm1::HelpActionExecute() {}
void TForm1::OpenProjPostr(const QStringList&) {}
