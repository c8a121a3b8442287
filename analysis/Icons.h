// The tool bar and menu pictures of the analysis program, drawn in code.
#pragma once

#include <QIcon>

namespace icons {

QIcon openData();
QIcon openProject();
QIcon saveProject();
QIcon savePicture();
QIcon print();
QIcon options();
QIcon help();
QIcon application();

}  // namespace icons
