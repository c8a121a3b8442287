// The tool bar and menu pictures of the analysis program and its window icon,
// drawn from the SVG files among its resources (packaging/icons).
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
