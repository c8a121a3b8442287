/*
 * Builds a fixed-size About dialog from a design in one pass of the constructor and closes it
 * through its OK button. The design is only read during construction, so changing it later has no
 * effect on a box already built. The labels and the button are children of the dialog, which
 * deletes them. Two places are computed instead of copied: the name's font size, and the top of
 * the version line, whose text comes from a function that callers can also use on their own.
 */
#include "widgets/aboutbox.h"

#include "io/version.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include <algorithm>

namespace ui {

AboutBox::AboutBox(const AboutBoxDesign& design, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    // Flags are replaced before the box is first shown, because changing them on a visible window
    // hides it.
    if (design.windowFlags)
        setWindowFlags(*design.windowFlags);
    setFixedSize(design.size);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, design.background);
    setPalette(pal);
    setAutoFillBackground(true);
    // Children without a font of their own inherit this one, which is how the lines get it when
    // the design has no line font.
    setFont(design.font);

    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setScaledContents(design.stretchPicture);
    ProgramIcon->setPixmap(design.picture);
    ProgramIcon->setGeometry(QRect(QPoint(8, 8), design.pictureSize.isEmpty() ? design.picture.size()
                                                                               : design.pictureSize));

    ProductName = new QLabel(design.productName, this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setGeometry(design.productNameGeometry);
    QFont nameFont = design.productNameFont;
    // Goes down one pixel at a time and stops at the first size that fits, or at 12 even if the
    // name is still too wide. A font set in points reports a pixel size of -1, so it is left as it
    // is.
    while (nameFont.pixelSize() > 12
           && QFontMetrics(nameFont).horizontalAdvance(design.productName) > design.productNameGeometry.width())
        nameFont.setPixelSize(nameFont.pixelSize() - 1);
    ProductName->setFont(nameFont);

    for (const AboutBoxLine& line : design.lines) {
        auto* label = new QLabel(line.text, this);
        label->setObjectName(line.objectName);
        label->setGeometry(design.linesLeft, line.top, design.size.width() - design.linesLeft - 4,
                           design.lineHeight);
        if (design.lineFont)
            label->setFont(*design.lineFont);
        lines_.append(label);
    }

    // The version line continues the lines at their pitch (or just below a
    // single line), moved up when the box ends first.
    int versionTop = design.lineHeight;
    // Without any lines the version line stays one line height from the top. Checking for this
    // first also keeps back() off an empty list.
    if (!design.lines.empty()) {
        const int last = design.lines.back().top;
        const int pitch = design.lines.size() > 1 ? last - design.lines[design.lines.size() - 2].top
                                                  : design.lineHeight + 2;
        // Taking the larger value keeps the version line from overlapping the last line when the
        // lines are set closer than their height.
        versionTop = last + std::max(pitch, design.lineHeight);
    }
    // Leaves 2 px free below the version line: a 180 px box with 15 px lines allows a top of 163
    // at most.
    versionTop = std::min(versionTop, design.size.height() - design.lineHeight - 2);
    VersionLine = new QLabel(versionText(false), this);
    VersionLine->setObjectName(QStringLiteral("VersionLine"));
    VersionLine->setGeometry(design.linesLeft, versionTop, design.size.width() - design.linesLeft - 4,
                             design.lineHeight);
    if (design.lineFont)
        VersionLine->setFont(*design.lineFont);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(QRect(design.okPosition, QSize(75, 25)));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &AboutBox::OKButtonClick);
}

void AboutBox::OKButtonClick()
{
    // Hides the dialog and sets its result to Accepted, which also ends exec() if the box was run
    // that way.
    accept();
}

QString versionText(bool russian)
{
    // QStringLiteral works at compile time, so QUORVEX_VERSION has to be a string literal.
    return (russian ? QStringLiteral("Версия ") : QStringLiteral("Version ")) + QStringLiteral(QUORVEX_VERSION);
}

}  // namespace ui
