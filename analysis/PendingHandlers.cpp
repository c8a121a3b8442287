// Handlers of commands whose work arrives with the project, picture, print and
// help code. Until then the commands exist with their design state and do
// nothing. Whoever implements one in its own file removes it from here.
//
// Projects (Project.cpp), pictures and printing (Pictures.cpp) and help
// (Help.cpp) have all arrived; nothing is pending.
#include "Main.h"
