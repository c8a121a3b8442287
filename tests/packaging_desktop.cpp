// What a desktop user sees of the installed analysis program beyond its own
// texts: the standard dialogs follow the interface language (Qt's own Russian
// translations while it is Russian, English again after), the About box's
// version line in both languages, and the window icon drawn from the program's
// icon file.
#include "window/About.h"
#include "window/Icons.h"
#include "window/Languages.h"
#include "io/version.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace {

// One text of one standard dialog, read from a freshly made dialog.
struct DialogText {
    const char* what;
    std::function<QString()> read;
    QString english;
    QString russian;
};

QString messageBoxButton(QMessageBox::StandardButton which)
{
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Save);
    return box.button(which)->text();
}

std::unique_ptr<QFileDialog> fileDialog()
{
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    return dialog;
}

QString fileDialogButton(QDialogButtonBox::StandardButton which, const QFileDialog& dialog)
{
    const auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return box ? box->button(which)->text() : QStringLiteral("(no button box)");
}

QString fileDialogLabel(const char* name, const QFileDialog& dialog)
{
    const auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("(no label)");
}

const std::vector<DialogText>& dialogTexts()
{
    static const std::vector<DialogText> texts = {
        {"message box Yes", [] { return messageBoxButton(QMessageBox::Yes); }, "&Yes", "&Да"},
        {"message box No", [] { return messageBoxButton(QMessageBox::No); }, "&No", "&Нет"},
        {"message box Cancel", [] { return messageBoxButton(QMessageBox::Cancel); }, "Cancel", "Отмена"},
        {"message box Save", [] { return messageBoxButton(QMessageBox::Save); }, "Save", "Сохранить"},
        {"file dialog Open", [] { return fileDialogButton(QDialogButtonBox::Open, *fileDialog()); }, "&Open",
         "&Открыть"},
        {"file dialog Cancel", [] { return fileDialogButton(QDialogButtonBox::Cancel, *fileDialog()); }, "Cancel",
         "Отмена"},
        {"file dialog name label", [] { return fileDialogLabel("fileNameLabel", *fileDialog()); }, "File &name:",
         "&Имя файла:"},
        {"file dialog type label", [] { return fileDialogLabel("fileTypeLabel", *fileDialog()); },
         "Files of type:", "Типы файлов:"},
        {"file dialog caption", [] { return fileDialog()->windowTitle(); }, "Open", "Открыть"},
        {"print dialog caption",
         [] {
             QPrinter printer;
             QPrintDialog dialog(&printer);
             return dialog.windowTitle();
         },
         "Print", "Печать"},
    };
    return texts;
}

void expectDialogs(bool russian, const char* when)
{
    for (const DialogText& t : dialogTexts())
        EXPECT_EQ(t.read(), russian ? t.russian : t.english) << t.what << " " << when;
}

class StandardDialogs : public ::testing::Test {
protected:
    // Every test leaves the interface English, as it found it.
    void TearDown() override { lang::apply(lang::Language::English, {}); }
};

TEST_F(StandardDialogs, FollowTheInterfaceLanguageThereAndBack)
{
    expectDialogs(false, "before any switch");
    lang::apply(lang::Language::Russian, {});
    expectDialogs(true, "in Russian");
    lang::apply(lang::Language::English, {});
    expectDialogs(false, "back in English");
    lang::apply(lang::Language::Russian, {});
    expectDialogs(true, "in Russian a second time");
}

TEST_F(StandardDialogs, RussianTwiceIsUndoneByOneSwitchToEnglish)
{
    // Applying Russian again (the table is reapplied to windows made later)
    // must not stack a second translation that English leaves behind.
    lang::apply(lang::Language::Russian, {});
    lang::apply(lang::Language::Russian, {});
    lang::apply(lang::Language::English, {});
    expectDialogs(false, "after Russian twice and English once");
    lang::apply(lang::Language::English, {});
    expectDialogs(false, "after English again");
}

TEST_F(StandardDialogs, AnOpenFileDialogRetranslatesAtTheSwitch)
{
    const std::unique_ptr<QFileDialog> open = fileDialog();
    open->show();
    EXPECT_EQ(fileDialogButton(QDialogButtonBox::Cancel, *open), "Cancel");
    lang::apply(lang::Language::Russian, {});
    QCoreApplication::processEvents();  // the windows hear of it through the event loop
    EXPECT_EQ(fileDialogButton(QDialogButtonBox::Cancel, *open), "Отмена");
    EXPECT_EQ(fileDialogLabel("fileNameLabel", *open), "&Имя файла:");
    lang::apply(lang::Language::English, {});
    QCoreApplication::processEvents();
    EXPECT_EQ(fileDialogButton(QDialogButtonBox::Cancel, *open), "Cancel");
    EXPECT_EQ(fileDialogLabel("fileNameLabel", *open), "File &name:");
}

TEST_F(StandardDialogs, TheAboutBoxVersionLineSpeaksTheInterfaceLanguage)
{
    TAboutBox box;
    ASSERT_NE(box.VersionLine, nullptr);
    EXPECT_EQ(box.VersionLine->text(), QStringLiteral("Version " QUORVEX_VERSION));
    lang::apply(lang::Language::Russian, {nullptr, nullptr, &box});
    EXPECT_EQ(box.VersionLine->text(), QStringLiteral("Версия " QUORVEX_VERSION));
    lang::apply(lang::Language::English, {nullptr, nullptr, &box});
    EXPECT_EQ(box.VersionLine->text(), QStringLiteral("Version " QUORVEX_VERSION));

    // Inside the box, below the credit lines, clear of every other control.
    const QRect line = box.VersionLine->geometry();
    EXPECT_TRUE(box.rect().contains(line)) << "the version line leaves the box";
    for (const QLabel* other : box.lines()) {
        EXPECT_GT(line.top(), other->geometry().top()) << other->objectName().toStdString();
        EXPECT_FALSE(line.intersects(other->geometry())) << other->objectName().toStdString();
    }
    EXPECT_FALSE(line.intersects(box.OKButton->geometry()));
    EXPECT_FALSE(line.intersects(box.ProgramIcon->geometry()));
}

TEST(WindowIcon, IsDrawnFromTheProgramsIconFileAtEverySize)
{
    const QIcon icon = icons::application();
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(size, size)) << size;
        // The tile fills the picture (an icon file that is missing or not read
        // gives a transparent one), its border is dark blue, the wave red.
        int opaque = 0;
        bool red = false;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QColor c = image.pixelColor(x, y);
                opaque += c.alpha() == 255;
                red = red || (c.alpha() == 255 && c.red() > 180 && c.green() < 80 && c.blue() < 80);
            }
        EXPECT_GT(opaque, size * size * 2 / 3) << size;
        EXPECT_TRUE(red) << size;
        QColor darkest(Qt::white);
        for (int x = 0; x < size / 8; ++x) {
            const QColor c = image.pixelColor(x, size / 2);
            if (c.alpha() > 0 && c.red() + c.green() + c.blue() < darkest.red() + darkest.green() + darkest.blue())
                darkest = c;
        }
        EXPECT_LT(darkest.red(), 110) << size;
        EXPECT_GT(darkest.blue(), darkest.red() + 50) << size << " " << darkest.name().toStdString();
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;
    }
}

TEST(ToolBarPictures, AreDrawnFromTheirIconFilesAtBothSizes)
{
    // Each picture covers a good part of its square in its own colours; one
    // whose file is missing from the program's resources comes out empty.
    struct Case {
        const char* name;
        QIcon (*icon)();
        int minimumCoverPercent;
    } cases[] = {
        {"openData", icons::openData, 40},  {"openProject", icons::openProject, 40},
        {"saveProject", icons::saveProject, 50}, {"savePicture", icons::savePicture, 50},
        {"print", icons::print, 40},        {"options", icons::options, 30},
        {"help", icons::help, 60},
    };
    for (const Case& c : cases) {
        const QIcon icon = c.icon();
        for (int size : {16, 32}) {
            const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(image.size(), QSize(size, size)) << c.name;
            int covered = 0;
            std::set<QRgb> colours;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (qAlpha(image.pixel(x, y)) > 128) {
                        ++covered;
                        colours.insert(image.pixel(x, y));
                    }
            EXPECT_GE(covered * 100, c.minimumCoverPercent * size * size) << c.name << " at " << size;
            EXPECT_GE(colours.size(), 3u) << c.name << " at " << size;
        }
    }
}

}  // namespace
