// Skorvel's application object: its general error handler catches an error that
// escapes an event handler, shows the error's text in the error message and lets
// the program go on.
#pragma once

#include <QApplication>

namespace sketch {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace sketch
