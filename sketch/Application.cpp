/*
 * Routes event delivery through one handler, so that an exception becomes an error message instead
 * of leaving the event loop.
 */
#include "Application.h"

#include "Dialogs.h"

#include <exception>

namespace sketch {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Skorvel"));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showError(activeWindow(), QString::fromUtf8(e.what()));
    } catch (...) {
        showError(activeWindow(), QStringLiteral("Unknown error"));
    }
    // After an error the event is reported as not handled.
    return false;
}

}  // namespace sketch
