// The main of the window test programs: a QApplication (offscreen), and the
// toolkit's own settings (file dialogs' history) kept in a folder of the run,
// as the programs do. The per-user settings store is looked for in an empty
// folder of the run too (tests that want a store make their own), so a test
// run writes nothing into the user's settings: the programs store there, for
// one, the folder of every file chosen in a file dialog.
#include "widgets/errorhandler.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const QTemporaryDir config;
    if (config.isValid())
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const ui::ToolkitSettingsFolder toolkitSettings;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
