// The About box every program shows from its Help menu: a picture, the product
// name, six lines (four credit lines, the web site, the e-mail), the toolset's
// version below them and "OK". The layout is the same in every program; sizes,
// colours, texts and the picture come from the program's design.
//
// The box keeps no language of its own: it shows the texts it was built with.
// A program whose interface speaks more than one language (the analysis
// program) rewrites the caption and the lines through its language table,
// finding them by object name ("AboutBox" and the lines' names).
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace ui {

struct AboutBoxLine {
    QString objectName;
    QString text;
    int top = 0;
};

struct AboutBoxDesign {
    QSize size;  // client area, fixed
    QColor background;
    QFont font;  // the box's font; the lines use it unless lineFont is set
    // Window flags instead of the platform's default dialog frame.
    std::optional<Qt::WindowFlags> windowFlags;

    QPixmap picture;             // shown at (8, 8)
    QSize pictureSize;           // empty: the picture's own size
    bool stretchPicture = false; // drawn stretched into pictureSize

    QString productName;
    QRect productNameGeometry;
    // Its design size is the largest: where another face stands in for the one
    // named and runs wider, the name takes the largest size (down to 12 px)
    // that fits its place.
    QFont productNameFont;

    std::vector<AboutBoxLine> lines;  // top to bottom
    int linesLeft = 0;                // each line runs to 4 px before the right edge
    int lineHeight = 13;
    std::optional<QFont> lineFont;

    QPoint okPosition;  // "OK" is 75 x 25
};

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(const AboutBoxDesign& design, QWidget* parent = nullptr);

    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    // "Version 0.1": one line pitch below the design's last line, in the lines'
    // font, kept inside the box.
    QLabel* VersionLine = nullptr;
    QPushButton* OKButton = nullptr;

    // The lines in the order of the design.
    const QList<QLabel*>& lines() const { return lines_; }

public slots:
    // Closes the box with the result OK.
    void OKButtonClick();

private:
    QList<QLabel*> lines_;
};

// The text of the version line in English or in Russian.
QString versionText(bool russian);

}  // namespace ui
