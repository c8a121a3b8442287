// The main of the window test programs: a QApplication (offscreen), and the
// toolkit's own settings (file dialogs' history) kept in a folder of the run,
// as the programs do, so a test run writes nothing into the user's settings.
#include "widgets/errorhandler.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const ui::ToolkitSettingsFolder toolkitSettings;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
