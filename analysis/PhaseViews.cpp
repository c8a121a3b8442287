// The phase portrait and pseudo-phase portrait tabs.
#include "Main.h"

void TForm1::connectPhaseViews()
{
    // The portraits' handlers are bound here.
}
