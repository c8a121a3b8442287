// The "5 Graphs" tab.
#include "Main.h"

void TForm1::connectFiveGraphs()
{
    // The five graphs' handlers are bound here.
}
